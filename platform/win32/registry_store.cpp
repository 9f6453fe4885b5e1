// The per-user settings store on Windows; knows nothing of the options or of reports.
#include "platform/win32/registry_store.h"

#include "platform/win32/system.h"

namespace pomu::win32 {
namespace {

// The name regedit gives a value's type.
std::string registry_type_name(DWORD type) {
    // The two text types are not listed because read_registry_text asks only about values that are
    // not texts. A type without a case keeps its number: 8 gives "type 8".
    switch (type) {
        case REG_NONE: return "REG_NONE";
        case REG_BINARY: return "REG_BINARY";
        case REG_DWORD: return "REG_DWORD";
        case REG_DWORD_BIG_ENDIAN: return "REG_DWORD_BIG_ENDIAN";
        case REG_LINK: return "REG_LINK";
        case REG_MULTI_SZ: return "REG_MULTI_SZ";
        case REG_QWORD: return "REG_QWORD";
        default: return "type " + std::to_string(type);
    }
}

// HKEY_CURRENT_USER\Software\<application>\<section>
std::wstring key_path(std::string_view application, std::string_view section) {
    return L"Software\\" + widen(application) + L"\\" + widen(section);
}

}  // namespace

Result read_registry_text(std::string_view application, std::string_view section, std::string_view key,
                          std::string& text) {
    HKEY hkey = nullptr;
    // Failure to open the key, for whatever cause, counts as nothing stored: the result is a
    // success and text keeps what the caller put in it.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_path(application, section).c_str(), 0, KEY_QUERY_VALUE, &hkey) !=
        ERROR_SUCCESS)
        return {};
    std::wstring name = widen(key);
    DWORD type = 0;
    DWORD bytes = 0;
    Result result;
    // With no data buffer, this first query yields only the type and the size in bytes.
    const bool stored = RegQueryValueExW(hkey, name.c_str(), nullptr, &type, nullptr, &bytes) == ERROR_SUCCESS;
    if (stored && type != REG_SZ && type != REG_EXPAND_SZ) {
        result = Result::failure("a " + registry_type_name(type) + " value, not a text (REG_SZ)");
    } else if (stored) {
        // The registry does not promise a terminator, so one spare character is added. "ab" stored
        // with its terminator is 6 bytes: the buffer gets 4 characters, the second query sets size
        // to 6, and 3 characters are left, of which the trailing zero is then dropped.
        std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
        if (RegQueryValueExW(hkey, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) ==
            ERROR_SUCCESS) {
            value.resize(size / sizeof(wchar_t));
            while (!value.empty() && value.back() == L'\0') value.pop_back();
            // A REG_EXPAND_SZ text arrives unexpanded, with its %names% as stored.
            text = narrow(value);
        }
    }
    RegCloseKey(hkey);
    return result;
}

Result write_registry_text(std::string_view application, std::string_view section, std::string_view key,
                           std::string_view text) {
    HKEY hkey = nullptr;
    LONG rc = RegCreateKeyExW(HKEY_CURRENT_USER, key_path(application, section).c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &hkey, nullptr);
    // Registry functions return their error code directly, so rc is passed on rather than
    // GetLastError.
    if (rc != ERROR_SUCCESS) return system_failure(static_cast<DWORD>(rc));
    std::wstring value = widen(text);
    // The size is in bytes and counts the terminator: "ab" gives (2 + 1) * 2 = 6.
    rc = RegSetValueExW(hkey, widen(key).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hkey);
    if (rc != ERROR_SUCCESS) return system_failure(static_cast<DWORD>(rc));
    return {};
}

}  // namespace pomu::win32
