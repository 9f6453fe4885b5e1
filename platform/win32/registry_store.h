// The per-user settings store on Windows, the registry; knows nothing of the options or of reports.
#pragma once

#include <string>
#include <string_view>

#include "seam/result.h"

namespace pomu::win32 {

// Texts under HKEY_CURRENT_USER\Software\<application>\<section>.

// The text stored under (application, section, key) into `text`, which is
// left as it is where nothing is stored there (nor the section, nor the
// application). A value of another type than a text fails, the reason
// naming its type as regedit does ("a REG_DWORD value, not a text
// (REG_SZ)"), and leaves `text` as it is too.
Result read_registry_text(std::string_view application, std::string_view section, std::string_view key,
                          std::string& text);

// Stores `text` as a REG_SZ value, making the keys it needs and replacing
// any earlier value; the reason of a failure is the system's.
Result write_registry_text(std::string_view application, std::string_view section, std::string_view key,
                           std::string_view text);

}  // namespace pomu::win32
