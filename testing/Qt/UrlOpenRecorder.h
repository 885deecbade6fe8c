#pragma once
// Takes the place of the user's browser while it lives: the addresses that
// the program hands to the desktop (QDesktopServices::openUrl) with one of
// the schemes are recorded in `opened`, and nothing is opened.

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace kvxtest {

class UrlOpenRecorder : public QObject {
    Q_OBJECT

public:
    explicit UrlOpenRecorder(const QStringList& schemes = {QStringLiteral("http")});
    ~UrlOpenRecorder() override;

    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url);

private:
    QStringList m_schemes;
};

} // namespace kvxtest
