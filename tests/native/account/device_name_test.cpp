/*
 * Checks how tq::account::device_name builds a name from a machine-info file: PRETTY_HOSTNAME is
 * unquoted, unescaped, trimmed and cut to 80 bytes, and the host name stands in when that value is
 * blank or missing or the file cannot be read.
 */
#include "device_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>

namespace {

// The file name carries the process id, so test processes running side by side never share a file;
// the file is removed before returning.
std::string with_machine_info(const std::string& content) {
  const auto path = std::filesystem::temp_directory_path() / ("tq-machine-info-" + std::to_string(::getpid()));
  std::ofstream(path) << content;
  std::string name = tq::account::device_name(path.string());
  std::filesystem::remove(path);
  return name;
}

std::string host_name() {
  // One byte more than gethostname is given stays zero, so the result is terminated even when the
  // name is cut.
  char host[HOST_NAME_MAX + 1] = {};
  ::gethostname(host, sizeof host - 1);
  return host;
}

}  // namespace

TEST(DeviceName, PrettyHostNameTrimmedAndCut) {
  struct Case {
    std::string file, expected;
  };
  const std::string hundred(100, 'n');
  // 100 n's keep 80; 85 e's followed by a two-byte combining mark also keep exactly the first 80
  // e's, so the mark falls away with the cut.
  const Case cases[] = {
      {"PRETTY_HOSTNAME=\"  Ana's Laptop \"\n", "Ana's Laptop"},
      {"CHASSIS=laptop\nPRETTY_HOSTNAME='Büro PC'\n", "Büro PC"},
      {"PRETTY_HOSTNAME=Plain\n", "Plain"},
      {"PRETTY_HOSTNAME=\"say \\\"hi\\\"\"\n", "say \"hi\""},
      {"PRETTY_HOSTNAME=" + hundred + "\n", std::string(80, 'n')},
      {"PRETTY_HOSTNAME=" + std::string(85, 'e') + "\xCC\x81\n", std::string(80, 'e')},
  };
  for (const auto& c : cases) EXPECT_EQ(with_machine_info(c.file), c.expected) << c.file;
}

TEST(DeviceName, FallsBackToTheHostName) {
  // When gethostname gives an empty name, "Linux" is expected.
  const std::string expected = host_name().empty() ? "Linux" : host_name().substr(0, 80);
  EXPECT_EQ(with_machine_info("PRETTY_HOSTNAME=\"   \"\n"), expected);
  EXPECT_EQ(with_machine_info("CHASSIS=desktop\n"), expected);
  EXPECT_EQ(tq::account::device_name("/nonexistent/machine-info"), expected);
}
