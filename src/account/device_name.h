// The computer's name as the account service is told it at sign-in.
#pragma once

#include <string>

namespace tq::account {

// The pretty host name of `machine_info` (the PRETTY_HOSTNAME entry of
// /etc/machine-info), else the host name, else "Linux"; trimmed of white
// space and cut to 80 characters. Never fails; runs no other program.
std::string device_name(const std::string& machine_info = "/etc/machine-info");

}  // namespace tq::account
