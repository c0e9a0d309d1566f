// The synchronisation rule of the updates that take a mode (`modo_sync`): the
// stored record's time of last change (Terp) against the client's edit
// ("timeupdate", Tmob) and the time the client imported it ("timeupdate_erp",
// Timp; Terp when absent), all to the whole second.
//   1  the later change wins: refused when Terp > Tmob
//   3  the ERP's data prevail: refused when Terp > Tmob, else when Terp > Timp
//   any other mode: the client's data prevail, never refused
// A refusal writes the mode's level-1 line and raises ESincronizacion with the
// record's texts. "timeupdate" must be a readable date in every mode, and
// "timeupdate_erp" too when present.
#pragma once

#include <cstdint>
#include <stdexcept>

#include <nlohmann/json_fwd.hpp>

#include "platform/rtl/datetime.h"

class TLlamada;

class ESincronizacion : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How the refusals name the record: "Acción no sincronizada. Esta acción ha sido
// modificada" for an action.
struct TSujetoSincronizacion {
  const char* refusal;
};
inline constexpr TSujetoSincronizacion kSincronizacionAccion{"Acción no sincronizada. Esta acción ha sido modificada"};
inline constexpr TSujetoSincronizacion kSincronizacionOrden{"Orden no sincronizada. Esta orden ha sido modificada"};

// Returns Tmob, the client's "timeupdate".
TDateTime ComprobarSincronizacion(const TLlamada& c, std::int32_t modo, TDateTime terp,
                                  const nlohmann::ordered_json& json, const TSujetoSincronizacion& sujeto);
