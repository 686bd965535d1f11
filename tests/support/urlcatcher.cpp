/*
 * Registers the Open slot, found by name, as the handler of file URLs for the object's life,
 * collecting each URL into opened.
 */
#include "support/urlcatcher.hpp"

#include <QDesktopServices>

namespace quorvane::test {

UrlCatcher::UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }

UrlCatcher::~UrlCatcher() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

void UrlCatcher::Open(const QUrl& url) { opened << url; }

}  // namespace quorvane::test
