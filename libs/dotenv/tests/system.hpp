#pragma once

#include <string>

// What the tests need of the operating system: the environment, and the system's texts.
namespace dotenv::test {

void set_env(const std::string& name, const std::string& value);
void unset_env(const std::string& name);

/// The system's text for a file that does not exist, as the library reports it.
std::string missing_file_message();

}  // namespace dotenv::test
