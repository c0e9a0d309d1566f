// The list filters of the CRM action and contract reads and of the production
// reports, each client item bound once: an OR group per list
// (" AND ( 1=0 OR … ) "), nothing for an empty list. An item longer than any
// code matches nothing and is left out; a long list goes in one text blob
// parameter, as TConsulta::CodigosEn binds long lists.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/datetime.h"

class TConsulta;

// `origen` or `destino` equal to an item, ignoring case (one parameter per item).
void FiltroOrigenODestino(TConsulta& consulta, const std::vector<std::string>& items, std::string_view origen,
                          std::string_view destino);
// The action's origin or destination employee equal to an item, ignoring case.
void FiltroEmpleados(TConsulta& consulta, const std::vector<std::string>& empleados);
// The route of the customer (the CLIENTE row of alias `cliente`, "CL"), or one of
// its sub-accounts' routes, equal to an item ignoring case, each item one
// parameter used in both comparisons; an empty item matches an empty route.
void FiltroRutas(TConsulta& consulta, const std::vector<std::string>& rutas, std::string_view cliente);
// `soloActivos` "S" (exactly): not ended before today, the zero date and NULL
// counting as not ended. `prefijo` qualifies the column ("AC.").
void FiltroActivas(TConsulta& consulta, std::string_view soloActivos, std::string_view prefijo);
// `desde` not 0: planned to end on or after its day, or without planned start.
void FiltroFechaDesde(TConsulta& consulta, TDateTime desde, std::string_view prefijo);
