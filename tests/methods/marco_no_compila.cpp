// Must not build: the registration names one input, the body takes two.
#include "methods/marco.h"

namespace {
void Cuerpo(TLlamada&, bool&, std::string, std::int32_t) {}
}  // namespace

void Registrar(TRegistroMetodos& r) { r.Registrar<Cuerpo>("Cuerpo", {"uno"}, {}); }
