#pragma once
// libzip, loaded when the first archive is opened: the client starts without
// it and the compression and crypto libraries it pulls in.

#include <QString>

#include <zip.h>

namespace archive {

struct ZipApi {
    decltype(&zip_open) open;
    decltype(&zip_discard) discard;
    decltype(&zip_get_num_entries) get_num_entries;
    decltype(&zip_stat_index) stat_index;
    decltype(&zip_get_name) get_name;
    decltype(&zip_fopen_index) fopen_index;
    decltype(&zip_fread) fread;
    decltype(&zip_fclose) fclose;
    decltype(&zip_strerror) strerror;
    decltype(&zip_file_strerror) file_strerror;
    decltype(&zip_error_init_with_code) error_init_with_code;
    decltype(&zip_error_strerror) error_strerror;
    decltype(&zip_error_fini) error_fini;
};

// Loads libzip once; later calls return the same. Null when it cannot be
// loaded; ZipLoadError() then says why.
const ZipApi *Zip();
QString ZipLoadError();

} // namespace archive
