#include "testing/Qt/UrlOpenRecorder.h"

#include <QDesktopServices>

namespace kvxtest {

UrlOpenRecorder::UrlOpenRecorder(const QStringList& schemes) : m_schemes(schemes) {
    for (const QString& scheme : m_schemes) QDesktopServices::setUrlHandler(scheme, this, "Open");
}

UrlOpenRecorder::~UrlOpenRecorder() {
    for (const QString& scheme : m_schemes) QDesktopServices::unsetUrlHandler(scheme);
}

void UrlOpenRecorder::Open(const QUrl& url) { opened.append(url); }

} // namespace kvxtest
