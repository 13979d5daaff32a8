/*
 * Checks the mapping from Windows names, with the extension in upper, lower and mixed case and
 * absent, and that a library found nowhere gives null.
 */
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

namespace {

TEST(NativeLibraryNameTest, MapsWindowsFileNamesToSharedObjects) {
  EXPECT_EQ(platform::NativeLibraryName("VANTORLIB.DLL"), "libvantorlib.so");
  EXPECT_EQ(platform::NativeLibraryName("vantorlib.dll"), "libvantorlib.so");
  EXPECT_EQ(platform::NativeLibraryName("Other.Dll"), "libother.so");
  EXPECT_EQ(platform::NativeLibraryName("plain"), "libplain.so");
}

TEST(OpenLibraryTest, MissingLibraryGivesNull) {
  EXPECT_EQ(platform::OpenLibrary("NO-SUCH-LIBRARY-HERE.DLL"), nullptr);
}

}  // namespace
