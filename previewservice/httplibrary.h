#pragma once

#include <QString>

#include <microhttpd.h>

namespace quendly {

// The HTTP library, loaded when the first service starts rather than with
// the program: with its TLS stack it initialises some 2.4 MiB of the
// process that a session without a preview never uses.
struct MicroHttpd
{
    decltype(&MHD_start_daemon) startDaemon;
    decltype(&MHD_stop_daemon) stopDaemon;
    decltype(&MHD_get_connection_info) connectionInfo;
    decltype(&MHD_get_connection_values) connectionValues;
    decltype(&MHD_create_response_from_buffer_with_free_callback_cls) createResponse;
    decltype(&MHD_add_response_header) addHeader;
    decltype(&MHD_queue_response) queueResponse;
    decltype(&MHD_destroy_response) destroyResponse;
};

// The library, loaded once for the process and never unloaded; null, with
// `why` set, where it cannot be loaded.
const MicroHttpd *microHttpd(QString *why);

} // namespace quendly
