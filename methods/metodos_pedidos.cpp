// Sales orders on the handheld clients: the days with orders, the orders of a day,
// and the save of an order taken on the device.
#include <nlohmann/json.hpp>

#include "methods/documentos_dia.h"
#include "methods/filtro_datos.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

constexpr std::int32_t kTipoPedido = 9;

// "FIELD_ELIMINAR" exactly "S": fully served orders are left out.
struct TFiltroPedidos {
  explicit TFiltroPedidos(const TFiltroDatos& d) : sinServidos(d.Opcional("FIELD_ELIMINAR") == "S") {}
  bool sinServidos;
};

const char* CondicionPedidos(const TDatos<TFiltroPedidos>& datos) {
  return datos.sinServidos ? "AND SA.SERVIDO <> 1 " : "";
}

void GetFechasPedidosVentaDatosJSON(TLlamada& c, TListaJSON& lista, std::int32_t cliIni, std::int32_t cliFin,
                                    TTextoPlano rutas, TTextoPlano vendedores, TFechaHoraEntrada desde,
                                    TTextoPlano series, TTextoPlano almacenes, TDatos<TFiltroPedidos> datos) {
  const TFiltroDia filtro{cliIni, cliFin, std::move(rutas), std::move(vendedores), desde.valor, std::move(series),
                          std::move(almacenes)};
  FechasDia(c, lista, ConsultaDia(c, TLecturaDia::Fechas, kTipoPedido, CondicionPedidos(datos), filtro));
}

}  // namespace

void RegistrarMetodosPedidos(TRegistroMetodos& r) {
  r.Registrar<GetFechasPedidosVentaDatosJSON>(
      "GetFechasPedidosVentaDatosJSON",
      {"cli_ini", "cli_fin", "rutas", "vendedores", "fecha_desde", "series", "almacenes", "JSONDatos"},
      {.acceso = TAcceso::Lectura, .transaccionAux = true, .errorVar = true,
       .errorLog = "Error exportando fechas de pedidos de venta: "});
}
