#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

namespace quorvane::test {

// Takes the place of the system's default handler of file addresses while it lives, and keeps
// every address the program hands to it.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  UrlCatcher();
  ~UrlCatcher() override;

  QList<QUrl> opened;

 public slots:
  void Open(const QUrl& url);
};

}  // namespace quorvane::test
