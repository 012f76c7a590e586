#include "platform/curl_library.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>

#include "platform/wide.hpp"
#endif

namespace fennowick::platform::curl_library {
namespace {

using ::testing::HasSubstr;

TEST(CurlLibrary, LoadsEveryFunctionOfTheInstalledLibrary) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no libcurl to open: the program carries its own";
#endif
  const Library library = load(LIBCURL_NAME);
  ASSERT_TRUE(library.functions) << library.failure;
  EXPECT_EQ(library.failure, "");
  const Functions& f = *library.functions;
  for (const void* function :
       {reinterpret_cast<const void*>(f.global_init), reinterpret_cast<const void*>(f.easy_init),
        reinterpret_cast<const void*>(f.easy_setopt), reinterpret_cast<const void*>(f.easy_perform),
        reinterpret_cast<const void*>(f.easy_getinfo),
        reinterpret_cast<const void*>(f.easy_strerror),
        reinterpret_cast<const void*>(f.easy_cleanup)}) {
    EXPECT_NE(function, nullptr);
  }
  // The table calls into the real library.
  EXPECT_STREQ(f.easy_strerror(CURLE_OK), "No error");
  CURL* handle = f.easy_init();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(f.easy_setopt(handle, CURLOPT_MAXREDIRS, 10L), CURLE_OK);
  f.easy_cleanup(handle);
}

TEST(CurlLibrary, MissingLibraryOrFunctionGivesTheLoadersReason) {
  struct Case {
    const char* name;
    std::string reason;
  };
#ifdef _WIN32
  // Windows' loader names no file in its text.
  const std::vector<Case> cases = {
      {"fennowick-no-such-library.dll",
       std::error_code(ERROR_MOD_NOT_FOUND, wide::windows_category()).message()},
      // A library that exists but is not libcurl.
      {"kernel32.dll", "curl_global_init: "},
  };
#else
  const std::vector<Case> cases = {
      {"libfennowick-no-such-library.so.1",
       "libfennowick-no-such-library.so.1: cannot open shared object file"},
      // A library that exists but is not libcurl.
      {"libc.so.6", "undefined symbol: curl_global_init"},
  };
#endif
  for (const Case& c : cases) {
    const Library library = load(c.name);
    EXPECT_FALSE(library.functions) << c.name;
    EXPECT_THAT(library.failure, HasSubstr(c.reason)) << c.name;
  }
}

TEST(CurlLibrary, OpenedOnceForAllThreads) {
  std::vector<const Library*> seen(8);
  std::vector<std::thread> threads;
  for (auto& slot : seen)
    threads.emplace_back([&slot] { slot = &libcurl(); });
  for (auto& thread : threads)
    thread.join();
  for (const Library* library : seen)
    EXPECT_EQ(library, seen.front());
  ASSERT_TRUE(seen.front()->functions) << seen.front()->failure;
}

// Schannel's revocation check is best effort, as Git for Windows makes it, and it reads no
// folder of certificates; OpenSSL needs no option and reads one.
TEST(CurlLibrary, TlsOptionsFitTheSystemsTls) {
#ifdef _WIN32
  EXPECT_EQ(ssl_options() & CURLSSLOPT_REVOKE_BEST_EFFORT, CURLSSLOPT_REVOKE_BEST_EFFORT);
  EXPECT_FALSE(reads_certificate_folder());
#else
  EXPECT_EQ(ssl_options(), 0);
  EXPECT_TRUE(reads_certificate_folder());
#endif
}

}  // namespace
}  // namespace fennowick::platform::curl_library
