// Runs a real second process and waits for its end, for tests whose change must come from another process.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Starts the program (looked up in PATH) with the arguments and the current environment, waits for it and
// returns its exit status; -1 when it could not start or did not exit normally.
int RunChild(const std::vector<std::string>& argv);
// Runs "/bin/sh -c command".
int RunShell(const std::string& command);
// Runs this test program again with only the named test, and `variable` set to `value` in its environment.
int RunThisTest(const std::string& testName, const std::string& variable, const std::string& value);

}  // namespace testsupport
