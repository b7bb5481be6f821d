/*
 * Loads the HTTP library on the first call and hands out a table of its functions. The outcome
 * sits in a function-local static, so concurrent first callers wait for one load, and a failure is
 * kept and reported again rather than retried.
 */
#include "httplibrary.h"

#include <QLibrary>

#include <type_traits>

namespace quendly {

const MicroHttpd *microHttpd(QString *why)
{
    struct Loaded
    {
        MicroHttpd table{};
        QString error;
        bool ok = false;
    };
    static const Loaded loaded = [] {
        Loaded result;
        // The name the build found; a library of another ABI is never taken.
        QLibrary library(QStringLiteral(QUENDLY_MICROHTTPD_FILE));
        // The library's threads outlive any one service.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        if (!library.load()) {
            result.error = library.errorString();
            return result;
        }
        const auto resolve = [&](auto &function, const char *name) {
            // A missing symbol leaves a null pointer, and only the first one missing is named in
            // the error.
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            if (!function && result.error.isEmpty())
                result.error = QStringLiteral("%1 has no %2").arg(library.fileName(), QLatin1String(name));
        };
        MicroHttpd &t = result.table;
        resolve(t.startDaemon, "MHD_start_daemon");
        resolve(t.stopDaemon, "MHD_stop_daemon");
        resolve(t.connectionInfo, "MHD_get_connection_info");
        resolve(t.connectionValues, "MHD_get_connection_values");
        resolve(t.createResponse, "MHD_create_response_from_buffer_with_free_callback_cls");
        resolve(t.addHeader, "MHD_add_response_header");
        resolve(t.queueResponse, "MHD_queue_response");
        resolve(t.destroyResponse, "MHD_destroy_response");
        // One missing function fails the whole load, so a caller that gets a table need not check
        // its pointers one by one.
        result.ok = result.error.isEmpty();
        return result;
    }();
    // On success why is left untouched.
    if (!loaded.ok) {
        if (why)
            *why = loaded.error;
        return nullptr;
    }
    return &loaded.table;
}

} // namespace quendly
