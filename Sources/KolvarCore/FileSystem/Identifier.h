#pragma once

#include <string>

namespace kolvar {

// A fresh random identifier in upper-case canonical form
// ("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"). Safe to call from any thread.
std::string newIdentifier();

}  // namespace kolvar
