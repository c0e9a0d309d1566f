// The day-synchronisation pair of the sales documents (orders, quotes, delivery
// notes): the date method answers the days on which documents of one kind exist
// from a date on, the day method the documents of one day. Both select the
// SALIDAALMACEN rows (alias SA) of the kind whose customer (alias C) lies in the
// range, with the client's route, series, warehouse and seller lists: every item
// bound, compared without regard to case; a series item that is no number fails
// the read with its conversion's message.
#pragma once

#include <cstdint>
#include <string_view>

#include "business/core/consulta.h"
#include "methods/entradas.h"
#include "platform/rtl/datetime.h"

class TLlamada;

// The inputs the pair shares, in the order the clients send them.
struct TFiltroDia {
  std::int32_t cliIni = 0;
  std::int32_t cliFin = 0;
  TTextoPlano rutas{""};
  TTextoPlano vendedores{""};
  TDateTime fecha = 0;  // only its day counts
  TTextoPlano series{""};
  TTextoPlano almacenes{""};
};

enum class TLecturaDia {
  Fechas,      // the distinct days from `fecha` on, as FECHA
  Documentos,  // the headers (SA.*) of the day `fecha`
};

// The pair's statement for the document type `tipo`; `condicion` is the kind's
// own fixed fragment ("AND SA.SERVIDO <> 1 "), empty for none.
TConsulta ConsultaDia(const TLlamada& c, TLecturaDia lectura, std::int32_t tipo, std::string_view condicion,
                      const TFiltroDia& filtro);

// The date method's answer: one {"fecha": "dd/mm/yyyy 00:00:00"} per row of
// `consulta` (a Fechas statement), in the order the database gives them.
void FechasDia(const TLlamada& c, TListaJSON& lista, const TConsulta& consulta);
