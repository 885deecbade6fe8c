/*
 * A rich-text browser that shows pages from Pendrel resources, Qt resources, local files, or the
 * web, and opens every clicked link outside itself. Navigate resolves the address. Web pages go
 * through Fetch, which downloads on a pool thread through the online-services library and posts
 * the result to OnFetched on the application's thread. A generation counter, bumped by each
 * Navigate, lets OnFetched drop results for pages no longer wanted. loadResource fetches a web
 * page's pictures the same way, caching them in m_webResources, and each arriving picture re-lays
 * the page out.
 */
#include "Pendrel/Controls/KVXHtmlView.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextDocument>
#include <QThreadPool>

#include <string>

#include "Pendrel/App/KVXApp.h"
#include "Pendrel/Core/LinkTable.h"
#include "Pendrel/Pendrel.h"
#include "Pendrel/Platform/KVXResources.h"
#include "Pendrel/Platform/KVXText.h"
#include "compat/WinTypes.h"
#include "utility/AbstractFile.h"
#include "utility/Posix/Modules.h"

namespace {

// Signatures of the two exports looked up by name in the library.
typedef CAbstractFile* (*CreateHttpFileFunction)(const wchar_t*, CAbstractLog*);
typedef void (*DeleteHttpFileFunction)(CAbstractFile*);

// The read buffer lives on the worker's stack, 4096 bytes per Read.
constexpr DWORD kReadBlock = 4096;
// A page or picture larger than this is not shown.
constexpr qsizetype kMaxBody = 16 * 1024 * 1024;

// The scheme of the links that name a link of the link table.
const QLatin1String kLinkTableScheme("kvxlink");

bool IsWeb(const QUrl& url) {
    // Comparing the lowered scheme makes "HTTPS:" count as web too.
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Fetches the address through the online-services library: the body, or
// false. Runs on a worker thread; module holds a reference of its own to
// the library, given back by the caller.
bool FetchThroughLibrary(HMODULE module, const QUrl& url, QByteArray& body) {
    auto create = reinterpret_cast<CreateHttpFileFunction>(GetLibraryFunction(module, "CreateHttpFile"));
    auto destroy = reinterpret_cast<DeleteHttpFileFunction>(GetLibraryFunction(module, "DeleteHttpFile"));
    // Both exports are needed: a file made by the library is also freed by it.
    if (!create || !destroy) return false;
    const std::wstring address = url.toString(QUrl::FullyEncoded).toStdWString();
    CAbstractFile* file = create(address.c_str(), nullptr);
    if (!file) return false;
    bool ok = file->Open(address.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL) >= 0;
    char block[kReadBlock];
    while (ok) {
        DWORD done = 0;
        // Reading stops on a failed Read, or when the block would push the body past 16 MiB; for
        // example, 100 bytes short of the limit plus a 4096-byte block fails the whole fetch. A
        // zero-byte read ends the body successfully.
        if (file->Read(block, sizeof(block), &done) < 0 || body.size() + qsizetype(done) > kMaxBody) ok = false;
        else if (done == 0) break;
        else body.append(block, qsizetype(done));
    }
    // Runs on every path after a successful create, including read failures.
    destroy(file);
    return ok;
}

// The online-services library of the registered application object; null
// while it is not loaded.
HMODULE LoadedLibrary() {
    CKVXApp* app = KVXGetApp();
    return app ? app->GetOnlineLibrary().GetModule() : nullptr;
}

} // namespace

CKVXHtmlView::CKVXHtmlView(QWidget* parent) : QTextBrowser(parent) {
    // The browser follows no link itself; every click goes to OpenLink.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, &CKVXHtmlView::OpenLink);
}

CKVXHtmlView::~CKVXHtmlView() = default;

QUrl CKVXHtmlView::LocalResourceUrl(const QString& address) {
    static const QLatin1String kPrefix("res://");
    if (!address.startsWith(kPrefix, Qt::CaseInsensitive)) return QUrl();
    const int slash = address.lastIndexOf(QLatin1Char('/'));
    bool number = false;
    const UINT id = address.mid(slash + 1).toUInt(&number);
    if (slash < int(kPrefix.size()) || !number) return QUrl();
    const QString path = KVXResourcePath(KVXGetInstance(), id, KVX_RESOURCE_HTML);
    if (path.isEmpty() || !QFileInfo::exists(path)) return QUrl();
    // Prefixing "qrc" to the resource path turns it into a URL, as Navigate does for ":/"
    // addresses.
    return QUrl(QLatin1String("qrc") + path);
}

QUrl CKVXHtmlView::LinkTableUrl(const QUrl& link) {
    if (link.scheme().compare(kLinkTableScheme, Qt::CaseInsensitive) != 0) return QUrl();
    bool number = false;
    // For "kvxlink:7" the path is "7", giving id 7.
    const int id = link.path().toInt(&number);
    CKVXApp* app = KVXGetApp();
    const CLinkTable* table = app ? app->GetLinkTable() : nullptr;
    if (!number || !table) return QUrl();
    const wchar_t* address = table->GetLinkURL(id);
    return address && *address ? QUrl(KVXToQString(address)) : QUrl();
}

bool CKVXHtmlView::Navigate(const QString& address) {
    m_address = address;
    // The counter rises even when this call then fails, so any fetch still pending for the
    // previous page is ignored on arrival.
    ++m_generation;
    if (address.isEmpty()) return false;
    QUrl url = LocalResourceUrl(address);
    if (url.isEmpty()) {
        if (address.startsWith(QLatin1String(":/"))) url = QUrl(QLatin1String("qrc") + address);
        else if (address.startsWith(QLatin1Char('/'))) url = QUrl::fromLocalFile(address);
        else url = QUrl(address);
    }
    if (IsWeb(url)) {
        if (!LoadedLibrary()) return false;
        // Returns true before the page arrives; pageLoaded reports the outcome.
        Fetch(url, true, m_generation);
        return true;
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("qrc") && scheme != QLatin1String("file")) return false;
    // A qrc URL maps back to a resource path by putting the colon in front of its path.
    if (scheme == QLatin1String("qrc") && !QFileInfo::exists(QLatin1Char(':') + url.path())) return false;
    if (scheme == QLatin1String("file") && !QFileInfo::exists(url.toLocalFile())) return false;
    // Dropping the web page's state makes loadResource and OpenLink resolve against the local
    // source again.
    m_webResources.clear();
    m_pageHtml.clear();
    m_pageBase.clear();
    setSource(url, QTextDocument::HtmlResource);
    return true;
}

void CKVXHtmlView::Fetch(const QUrl& url, bool page, quint64 generation) {
    HMODULE loaded = LoadedLibrary();
    if (!loaded) return;
    // The worker keeps the library loaded while it runs, whatever the
    // application object does meanwhile.
    HMODULE module = LoadDynamicLibrary(GetModulePath(loaded).GetString());
    if (!module) return;
    // The guarded pointer lets the posted result be dropped when the view has been destroyed
    // meanwhile.
    QPointer<CKVXHtmlView> view(this);
    QThreadPool::globalInstance()->start([view, module, url, page, generation] {
        QByteArray body;
        const bool ok = FetchThroughLibrary(module, url, body);
        FreeDynamicLibrary(module);
        // Queued to the application object, so OnFetched runs on its thread, not the worker's.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [view, url, page, generation, ok, body] {
                if (view) view->OnFetched(url, page, generation, ok, body);
            },
            Qt::QueuedConnection);
    });
}

void CKVXHtmlView::OnFetched(const QUrl& url, bool page, quint64 generation, bool ok, const QByteArray& body) {
    if (generation != m_generation) return;  // another page was asked for meanwhile
    if (page) {
        if (ok) {
            m_webResources.clear();
            document()->clear();
            // The HTML is kept so that each arriving picture can lay the page out again.
            m_pageHtml = QString::fromUtf8(body);
            m_pageBase = url;
            setHtml(m_pageHtml);
        }
        // Sent for failures too; a failed page leaves the previous one showing.
        emit pageLoaded(m_address, ok);
        return;
    }
    // A failed picture keeps its empty entry, which loadResource answers with nothing instead of
    // fetching again.
    if (!ok || body.isEmpty()) return;
    m_webResources[url] = body;
    document()->addResource(QTextDocument::ImageResource, url, body);
    // Lay the page out again with the picture.
    setHtml(m_pageHtml);
}

QVariant CKVXHtmlView::loadResource(int type, const QUrl& name) {
    // Relative names on a web page resolve against that page's address.
    const QUrl url = m_pageBase.isEmpty() ? name : m_pageBase.resolved(name);
    if (IsWeb(url)) {
        // Only pictures are fetched from the web; other web resources get nothing.
        if (type != QTextDocument::ImageResource) return QVariant();
        auto found = m_webResources.find(url);
        if (found != m_webResources.end()) return found->second.isEmpty() ? QVariant() : QVariant(found->second);
        // The empty placeholder keeps repeated requests during layout from starting more than one
        // fetch per address.
        m_webResources[url] = QByteArray();
        Fetch(url, false, m_generation);
        return QVariant();
    }
    return QTextBrowser::loadResource(type, name);
}

void CKVXHtmlView::OpenLink(const QUrl& link) {
    if (link.scheme().compare(kLinkTableScheme, Qt::CaseInsensitive) == 0) {
        const QUrl address = LinkTableUrl(link);
        if (!address.isEmpty()) QDesktopServices::openUrl(address);
        return;
    }
    // Relative links resolve against the web page's address, or against the local source when no
    // web page is shown.
    const QUrl url = m_pageBase.isEmpty() ? source().resolved(link) : m_pageBase.resolved(link);
    QDesktopServices::openUrl(url);
}
