#pragma once

#include <QString>

class QWidget;

namespace quendly {

// "http://" + host, plus a path where one is given; no trailing slash.
QString linkAddress(const QString &host, const QString &path = QString());

// Hands the address to the desktop, which opens it in the user's default web
// browser. Whether that worked is the desktop's business, not the program's.
void openAddress(const QString &address);

} // namespace quendly
