// Sales quotes on the handheld clients: the days with open quotes, the open
// quotes of a day, and the save of a quote written on the device.
#include <memory>

#include <nlohmann/json.hpp>

#include "business/documents/presupuesto.h"
#include "business/users/vendedor.h"
#include "json/presupuesto_json.h"
#include "methods/documentos_dia.h"
#include "methods/guardado_venta.h"
#include "methods/marco.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "platform/rtl/datetime_text.h"
#include "service/session_data.h"

namespace {

// Shared by both reads below, so that the days and the quotes of a day are picked by the same
// type.
constexpr std::int32_t kTipoPresupuesto = 8;
// Only quotes of which nothing was served.
constexpr const char* kAbiertos = "AND SA.SERVIDO = 0 ";

// Unlike the order reads, it takes no condition from the client: kAbiertos is fixed. A day whose
// quotes all have SERVIDO other than 0 is therefore not listed.
void GetFechasPresupuestosVentaJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                    TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada desde,
                                    TTextoPlano series, TTextoPlano almacenes) {
  // Positional, with four texts of the same type: keep the order rutas, vendedores, date, series,
  // almacenes.
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), desde.valor, std::move(series),
                          std::move(almacenes)};
  // kAbiertos begins with AND and names the alias SA, so it only fits a query that already has a
  // WHERE and uses that alias.
  FechasDia(c, lista, ConsultaDia(c, TLecturaDia::Fechas, kTipoPresupuesto, kAbiertos, filtro));
}

// Must keep the same type and condition as GetFechasPresupuestosVentaJSON; otherwise a day could
// be offered and then come back with no quotes.
void GetPresupuestosVentaJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                              TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada dia, TTextoPlano series,
                              TTextoPlano almacenes) {
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), dia.valor, std::move(series),
                          std::move(almacenes)};
  DocumentosDia<TPresupuesto>(
      c, lista, ConsultaDia(c, TLecturaDia::Documentos, kTipoPresupuesto, kAbiertos, filtro), "presupuestos",
      [&](TPresupuesto& presupuesto, JsonObjectWriter& objeto) {
        // The nested reads of a quote go through ConsultaAux(), apart from the main query; the
        // registration asks for transaccionAux.
        EscribirPresupuesto(presupuesto, c.ConsultaAux(), objeto);
      },
      dia.valor);
}

// Positional, like kTextosPedido: a text out of place compiles and shows up in the wrong message.
const TTextosGuardado kTextosPresupuesto{"No se puede importar el presupuesto. ", "Presupuesto no guardado: ",
                                         "Presupuesto del cliente ", "Guardado nuevo presupuesto del cliente ",
                                         "Presupuesto ya existente con número "};

// Differs from the order save in two options: leeTarifas is switched off, and no seguimiento is
// given, as there are no earlier lines to link. Designated initialisers must follow the
// declaration order of the fields, so a new option goes in its place and not simply at the end.
void SavePresupuestoJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  GuardarDocumentoVenta(c, numero, std::make_shared<TPresupuesto>(), *objeto,
                        {.textos = kTextosPresupuesto,
                         .leeTarifas = false,
                         .rellenar =
                             [&](TAlbaranVenta& d) {
                               // The cast holds because the document handed over is the
                               // TPresupuesto created just above.
                               JSONToPresupuesto(*objeto, static_cast<TPresupuesto&>(d), c.Consulta(), c.SentenciaAux(),
                                                 objeto.Consumible());
                             }});
}

}  // namespace

// The two reads have seven parameters, without the "JSONDatos" that the order reads take, since
// their condition is fixed.
void RegistrarMetodosPresupuestos(TRegistroMetodos& r) {
  r.Registrar<GetFechasPresupuestosVentaJSON>(
      "GetFechasPresupuestosVentaJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "fecha_desde", "series", "almacenes"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando fechas de presupuestos de venta: "});
  // "docs_del_dia" arrives as dia, the fifth argument, where the read of days has "fecha_desde".
  r.Registrar<GetPresupuestosVentaJSON>(
      "GetPresupuestosVentaJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "docs_del_dia", "series", "almacenes"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando presupuestos de venta: "});
  // The only write of the three: it asks for write access and configAlmacen, and adds a text for
  // errors that bring no message.
  r.Registrar<SavePresupuestoJSON>("SavePresupuestoJSON", {"JSONPresupuesto"},
                                   {.acceso = TAcceso::Escritura, .configAlmacen = true, .errorVar = true,
                                    .errorLog = "Error guardando presupuesto: ",
                                    .errorSinMensaje = "Error no capturado guardando presupuesto"});
}
