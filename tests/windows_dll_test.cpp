// Padwatch.dll as Windows sees it: the names it exports and its version resource.
#include <windows.h>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"

namespace {

class PadwatchDll : public testing::Test {
protected:
    // The library is loaded in each test's fixture initializer; a failed load leaves module null,
    // which each test stops on before calling GetProcAddress, and TearDown frees only a non-null
    // handle.
    HMODULE module = ::LoadLibraryW(testsupport::padwatchModule().wstring().c_str());
    void TearDown() override {
        if (module) ::FreeLibrary(module);
    }
};

TEST_F(PadwatchDll, ExportsTheEntryPointsUnderTheirPlainNames) {
    ASSERT_NE(module, nullptr);
    // Each name gets its own EXPECT so one missing export does not hide the others, and the
    // streamed name shows which one failed.
    for (const char* name : {"exports", "getPlugin", "deleteMe"}) {
        EXPECT_NE(reinterpret_cast<void*>(::GetProcAddress(module, name)), nullptr) << name;
    }
    // The exports symbol is read as a PluginExportRecord rather than called.
    const auto* record = reinterpret_cast<const PluginExportRecord*>(::GetProcAddress(module, "exports"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->apiVersion, 95);
    // Both pointers are cast to void* so that the record's createInstance can be compared with the
    // address exported as getPlugin.
    EXPECT_EQ(reinterpret_cast<void*>(record->createInstance),
              reinterpret_cast<void*>(::GetProcAddress(module, "getPlugin")));
}

TEST_F(PadwatchDll, ExportsThePluginBaseClassMembers) {
    ASSERT_NE(module, nullptr);
    // Itanium-mangled, as this compiler names them: not the decoration the real host's compiler uses.
    for (const char* name :
         {"_ZN9BakkesMod6Plugin15BakkesModPluginC1Ev", "_ZN9BakkesMod6Plugin15BakkesModPluginC1ERKS1_",
          "_ZN9BakkesMod6Plugin15BakkesModPluginC1EOS1_", "_ZN9BakkesMod6Plugin15BakkesModPluginD1Ev",
          "_ZN9BakkesMod6Plugin15BakkesModPluginaSERKS1_", "_ZN9BakkesMod6Plugin15BakkesModPluginaSEOS1_",
          "_ZN9BakkesMod6Plugin15BakkesModPlugin6onLoadEv", "_ZN9BakkesMod6Plugin15BakkesModPlugin8onUnloadEv",
          "_ZTVN9BakkesMod6Plugin15BakkesModPluginE"}) {
        EXPECT_NE(reinterpret_cast<void*>(::GetProcAddress(module, name)), nullptr) << name;
    }
}

std::wstring versionString(const std::vector<char>& info, const wchar_t* field) {
    void* value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + field;
    if (!::VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return L"";
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(PadwatchDllVersion, CarriesFileAndProductVersion1_0_0_153) {
    const std::wstring path = testsupport::padwatchModule().wstring();
    DWORD ignored = 0;
    // A zero size ends the test here.
    const DWORD size = ::GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0U);
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root path returns the fixed block of numeric versions.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD packs two 16-bit parts, high part first: 1.0 becomes 0x00010000 and 0.153 becomes
    // 0x00000099.
    EXPECT_EQ(fixed->dwFileVersionMS, (1U << 16) | 0U);
    EXPECT_EQ(fixed->dwFileVersionLS, (0U << 16) | 153U);
    EXPECT_EQ(fixed->dwProductVersionMS, (1U << 16) | 0U);
    EXPECT_EQ(fixed->dwProductVersionLS, (0U << 16) | 153U);
    // The string fields live apart from the fixed block, so they are checked separately.
    EXPECT_EQ(versionString(info, L"OriginalFilename"), L"Padwatch.dll");
    EXPECT_EQ(versionString(info, L"FileVersion"), L"1.0.0.153");
    EXPECT_EQ(versionString(info, L"ProductVersion"), L"1.0.0.153");
}

}  // namespace
