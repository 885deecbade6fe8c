#include "Pendrel/Platform/KVXFileDialog.h"

#include <QBackingStore>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QStringList>
#include <QTreeView>

#include <algorithm>
#include <mutex>

#include "Pendrel/Platform/KVXText.h"

namespace {

std::mutex& HandlerMutex() {
    static std::mutex mutex;
    return mutex;
}

KVXFileDialogHandler& Handler() {
    static KVXFileDialogHandler handler;
    return handler;
}

// The toolkit's dialog, whose answer is the file its name box names. While
// a name is typed, the dialog selects the existing file that the name typed
// so far names (with the default suffix: "food" names "food.txt" on the way
// to "food-export.txt"), and takes the selection back at the next key only
// while the name box has the focus. On a busy machine the selection may
// outlive the typing; the dialog would then answer with that file, and ask
// to replace it, instead of the name shown.
class CNamedFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        // A file the user picks in the list shows its name in the box.
        if (name && !name->text().isEmpty() && list && list->selectionModel()) list->selectionModel()->clearSelection();
        QFileDialog::accept();
    }
};

// Puts the window's last picture on the screen again, as the window does
// when the display server asks for it once the program is back at its
// events: on the window and on each of its children that has a native
// window of its own.
void ShowWindowAgain(QWidget* window) {
    QBackingStore* store = window && window->isVisible() ? window->backingStore() : nullptr;
    if (!store || !window->windowHandle()) return;
    store->flush(QRegion(window->rect()), window->windowHandle());
    for (QWidget* child : window->findChildren<QWidget*>())
        if (child->internalWinId() && child->windowHandle() && !child->isWindow() && child->window() == window &&
            child->isVisible())
            store->flush(QRegion(child->rect()), child->windowHandle(), child->mapTo(window, QPoint(0, 0)));
}

bool ShowDialog(QWidget* parent, const KVXFileDialogRequest& request, KVXFileDialogAnswer& answer) {
    CNamedFileDialog dialog(parent, KVXToQString(request.title), KVXToQString(request.initialPath));
    dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!request.defaultExtension.IsEmpty()) dialog.setDefaultSuffix(KVXToQString(request.defaultExtension));
    const QStringList filters = KVXFileDialogFilterToQt(request.filter).split(QStringLiteral(";;"));
    if (!request.filter.IsEmpty()) {
        dialog.setNameFilters(filters);
        const int index = request.filterIndex;
        if (index >= 1 && index <= filters.size()) dialog.selectNameFilter(filters.at(index - 1));
    }
    // Wide enough for the size, type and date of a file in full, each
    // column as wide as its texts.
    dialog.resize(std::max(dialog.width(), 820), std::max(dialog.height(), 480));
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView")))
        for (int column = 1; column < details->header()->count(); ++column)
            details->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    const int result = dialog.exec();
    // Work that the answer starts (an import building its window) would
    // leave the dialog's picture on the screen until it ends.
    if (parent) ShowWindowAgain(parent->window());
    if (result != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    answer.path = KVXFromQString(chosen.front());
    const int at = filters.indexOf(dialog.selectedNameFilter());
    answer.filterIndex = at >= 0 ? at + 1 : 1;
    return true;
}

} // namespace

QString KVXFileDialogFilterToQt(const CBasicString& filter) {
    const QStringList parts = KVXToQString(filter).split(QLatin1Char('|'));
    QStringList result;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString name = parts.at(i).trimmed();
        const QString patterns = parts.at(i + 1).trimmed();
        if (name.isEmpty() && patterns.isEmpty()) break; // the closing "||"
        QString spaced = patterns;
        spaced.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << (name.contains(QLatin1Char('(')) ? name : name + QStringLiteral(" (") + spaced + QLatin1Char(')'));
    }
    return result.join(QStringLiteral(";;"));
}

bool KVXGetFileName(QWidget* parent, const KVXFileDialogRequest& request, KVXFileDialogAnswer& answer) {
    KVXFileDialogHandler handler;
    {
        std::lock_guard<std::mutex> lock(HandlerMutex());
        handler = Handler();
    }
    if (handler) return handler(parent, request, answer);
    return ShowDialog(parent, request, answer);
}

void KVXSetFileDialogHandler(KVXFileDialogHandler handler) {
    std::lock_guard<std::mutex> lock(HandlerMutex());
    Handler() = std::move(handler);
}
