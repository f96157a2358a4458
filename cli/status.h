#pragma once
// kelvane-cli's commands for the immunization: status, immunize and remove.
#include "cli/commands.h"

namespace kv::cli {

int Status(const Invocation& how, Output& out);
int Immunize(const Invocation& how, Output& out);
int Remove(const Invocation& how, Output& out);

}  // namespace kv::cli
