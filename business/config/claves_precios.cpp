// Keys of prices and taxes, the accounting link, loyalty, stock, the branch
// synchronisation, the activity log, the clock check and the transaction
// parameters. All in the CONFIG tables; several fall back on an older system key.
#include "business/config/config_clave.h"
#include "business/config/config_file.h"

namespace {

using C = TConfigFile;
using D = TDestinoClave;
using G = TFaseGuardado;

}  // namespace

// Returns the table that ties stored keys to the price, accounting, stock and transaction fields
// of TConfigFile. A row opens with the value's type and the field, then gives the places it is
// read from, its default, and where and when it is saved. Rows are grouped by load phase: Empresa,
// Sistema, then SistemaFinal. The save phase is set separately, so AlmacenArtDef loads in
// SistemaFinal but is saved with G::Sistema. Rows that end in NoGuarda, such as
// ParametrosTransaccion or RutaBDGeneral, are read and not written back; giving one a Guarda would
// start overwriting that stored setting.
const TTablaClaves& ClavesPrecios() {
  // The order of the Lee calls carries meaning. In a fallback row the older system key comes first
  // and the company key after it, and the later one wins; in the SoloConAmbos rows the company key
  // comes first, so the two patterns must not be mixed up. Row order counts too: CtaRedondeoVentas
  // takes its computed default from CtaVentasArt and has to stay below it. With no A3 sales keys
  // stored, CtaVentasArt becomes 7000000000 and the rounding account follows; with CtaVentasArt
  // stored as 7000000001, the rounding account becomes that, unless it has a key of its own.
  static const TTablaClaves tabla = TTablaClaves()
      .Fase(TFaseCarga::Empresa)
      // General: the company key wins over the system's older one.
      .Booleano(&C::IvaIncPrecios).Lee(Sistema("General\\IvaIncluido")).Lee(Empresa("General\\IvaIncPrecios"))
          .Defecto(true).Guarda(D::Empresa, G::Empresa)
      .Booleano(&C::RecIncPrecios).Lee(Sistema("General\\RecargoIncluido"))
          .Lee(Empresa("General\\RecIncPrecios")).Defecto(false).Guarda(D::Empresa, G::Empresa)
      .Booleano(&C::IvaIncPreciosCompras).Lee(Empresa("General\\IvaIncPreciosCompras")).NoGuarda()
      .Booleano(&C::RecIncPreciosCompras).Lee(Empresa("General\\RecIncPreciosCompras")).NoGuarda()
      .Entero(&C::NDecimales).Lee(Empresa("General\\NDecimales")).Defecto(2).Guarda(D::Empresa, G::Empresa)
      // Ventas, Compras
      .Entero(&C::IVAAltaArticuloVentas).Lee(Empresa("Ventas\\IVAAltaArticulo")).Defecto(21)
          .Guarda(D::Empresa, G::Empresa)
      .Entero(&C::IVAAltaArticuloCompras).Lee(Empresa("Compras\\IVAAltaArticulo")).Defecto(21)
          .Guarda(D::Empresa, G::Empresa)
      // Pelvadur: -1 is "none"; the customer range falls back on the system's.
      .Entero([](auto& c) -> auto& { return c.Pelvadur.Delegacion; }).Lee(Empresa("Pelvadur\\Delegacion"))
          .Defecto(-1).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.Pelvadur.Serie; }).Lee(Empresa("Pelvadur\\Serie"))
          .Defecto(-1).Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.Pelvadur.SerieAlm; }).Lee(Empresa("Pelvadur\\SerieAlm"))
          .Defecto(-1).NoGuarda()
      .Entero([](auto& c) -> auto& { return c.Pelvadur.TotalDelegaciones; })
          .Lee(Empresa("Pelvadur\\TotalDelegaciones")).Defecto(-1).Guarda(D::Empresa, G::Empresa)
      .Texto([](auto& c) -> auto& { return c.Pelvadur.SeriesDelegaciones; })
          .Lee(Empresa("Pelvadur\\SeriesDelegaciones")).NoGuarda()
      .Texto([](auto& c) -> auto& { return c.Pelvadur.SeriesDelegacionesAlm; })
          .Lee(Empresa("Pelvadur\\SeriesDelegacionesAlm")).NoGuarda()
      .Entero([](auto& c) -> auto& { return c.Pelvadur.NClienteInicial; })
          .Lee(Sistema("Pelvadur\\NClienteInicial")).Lee(Empresa("Pelvadur\\NClienteInicial")).Defecto(1)
          .Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.Pelvadur.NClienteFinal; })
          .Lee(Sistema("Pelvadur\\NClienteFinal")).Lee(Empresa("Pelvadur\\NClienteFinal")).Defecto(99999999)
          .Guarda(D::Empresa, G::Empresa)
      // DateTime: the clock is checked against a public NTP server.
      .Texto([](auto& c) -> auto& { return c.DateTime.ServerName; }).Lee(Empresa("DateTime\\ServerName"))
          .Defecto("pool.ntp.org").Guarda(D::Empresa, G::Empresa)
      .Entero([](auto& c) -> auto& { return c.DateTime.ServerPort; }).Lee(Empresa("DateTime\\ServerPort"))
          .Defecto(123).Guarda(D::Empresa, G::Empresa)
      .Booleano([](auto& c) -> auto& { return c.DateTime.CheckOnTurno; }).Lee(Empresa("DateTime\\CheckOnTurno"))
          .Defecto(true).Guarda(D::Empresa, G::Empresa)
      // Activity log
      .Booleano([](auto& c) -> auto& { return c.Log.Enabled; }).Lee(Empresa("Log\\Enabled")).Defecto(true)
          .Guarda(D::Empresa, G::Empresa)
      .Lista(&C::LogOper, "Oper").Lee(Empresa("LogOper")).Guarda(D::Empresa, G::Empresa)
      .Lista(&C::LogObj, "Obj").Lee(Empresa("LogObj")).Guarda(D::Empresa, G::Empresa)
      // A3: the older system keys are the fallback; the rounding accounts default
      // to the accounts just read.
      .Entero(&C::LongCtaCon).Lee(Sistema("A3\\DigitosCC")).Lee(Empresa("A3\\LongCtaCon")).Defecto(10)
          .Guarda(D::Empresa, G::Empresa)
      .Texto(&C::CtaVentasArt).Lee(Sistema("A3\\CCArtVentaDefecto")).Lee(Empresa("A3\\CtaVentasArt"))
          .Defecto("7000000000").Guarda(D::Empresa, G::Empresa)
      .Texto(&C::CtaComprasArt).Lee(Sistema("A3\\CCArtCompraDefecto")).Lee(Empresa("A3\\CtaComprasArt"))
          .Defecto("6000000000").Guarda(D::Empresa, G::Empresa)
      .Texto(&C::CtaRedondeoVentas).Lee(Empresa("A3\\CtaRedondeoVentas"))
          .DefectoCalculado([](const C& c) { return TValorClave(c.CtaVentasArt); })
          .Guarda(D::Empresa, G::Empresa)
      .Texto(&C::CtaRedondeoCompras).Lee(Empresa("A3\\CtaRedondeoCompras"))
          .DefectoCalculado([](const C& c) { return TValorClave(c.CtaComprasArt); })
          .Guarda(D::Empresa, G::Empresa)
      // Fidelizacion
      .Booleano(&C::ConsolidarSaldoFideCentral).Lee(Sistema("Fidelizacion\\ConsolidarSaldoFideCentral"))
          .Lee(Empresa("Fidelizacion\\ConsolidarSaldoFideCentral")).Guarda(D::Empresa, G::Empresa)
      .Booleano(&C::PedirFidelizacionCierreTicket).Lee(Empresa("Fidelizacion\\PedirFidelizacionCierreTicket"))
          .Guarda(D::Empresa, G::Empresa)

      .Fase(TFaseCarga::Sistema)
      // IB: comma texts split into the two parameter lists.
      .TextoComas(&C::ParametrosTransaccion).Lee(Sistema("IB\\DefaultTransactionParams"))
          .Defecto("read_committed,rec_version,nowait").NoGuarda()
      .TextoComas(&C::ParametrosTransaccionTPV).Lee(Sistema("IB\\TPVTransactionParams"))
          .Defecto("read_committed,wait").NoGuarda()
      // Varios: the keys in both storages are read, company first, only when both
      // are set, and are saved to the system storage.
      .Hora(&C::HoraInicialTS).Lee(Sistema("Varios\\HoraInicialTS")).Defecto(0.0)
          .Guarda(D::Sistema, G::Sistema)
      .Entero(&C::FormaPagoDefecto).Lee(Empresa("Varios\\FormaPagoDefecto"))
          .Lee(Sistema("Varios\\FormaPagoDefecto")).SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Hora(&C::HoraFinalTS).Lee(Sistema("Varios\\HoraFinalTS")).Defecto(0.0).Guarda(D::Sistema, G::Sistema)
      .Booleano(&C::ActivarOfertas).Lee(Empresa("Varios\\ActivarOfertas")).Lee(Sistema("Varios\\ActivarOfertas"))
          .SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Booleano(&C::TarifaCliente).Lee(Empresa("Varios\\TarifaCliente")).Lee(Sistema("Varios\\TarifaCliente"))
          .SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Flotante(&C::MaxCantidad).Lee(Empresa("Varios\\MaxCantidad")).Lee(Sistema("Varios\\MaxCantidad"))
          .Defecto(0.0).SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Entero(&C::ModoBusquedaArt).Lee(Empresa("Varios\\ModoBusquedaArt"))
          .Lee(Sistema("Varios\\ModoBusquedaArt")).Defecto(1).SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Booleano(&C::PedirTarifaLibre).Lee(Empresa("Varios\\PedirTarifaLibre"))
          .Lee(Sistema("Varios\\PedirTarifaLibre")).SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Booleano(&C::AvisoStockMin).Lee(Empresa("Varios\\AvisoStockMin")).Lee(Sistema("Varios\\AvisoStockMin"))
          .SoloConAmbos().Guarda(D::Sistema, G::Sistema)
      .Entero(&C::DiasVales).Lee(Sistema("Varios\\DiasVales")).Defecto(90).Guarda(D::Sistema, G::Sistema)
      .Booleano(&C::TarifasEspeciales).Lee(Sistema("Varios\\TarifasEspeciales")).Guarda(D::Sistema, G::Sistema)
      .Texto(&C::SubFamiliaServicios).Lee(Sistema("Varios\\SubFamiliaServicios")).Guarda(D::Sistema, G::Sistema)
      // General: the database the ERP's desktop programs use; read only.
      .Texto(&C::IPServidorBD).Lee(Sistema("General\\IPServidorBD")).NoGuarda()
      .Texto(&C::RutaBDGeneral).Lee(Sistema("General\\RutaBD")).NoGuarda()

      .Fase(TFaseCarga::SistemaFinal)
      .Texto(&C::AlmacenArtDef).Lee(Sistema("General\\AlmacenArtDef")).Guarda(D::Sistema, G::Sistema)
      .Entero(&C::StockPropDinTPV).Lee(Sistema("Stock\\StockPropDinTPV")).Guarda(D::Sistema, G::Sistema);
  // Callers share this one table, built on the first call and kept until the program ends. Its
  // rows name accessors, not a particular config object. Nested fields such as Pelvadur.Serie go
  // through a generic lambda because a pointer to member cannot name a member of a member; the
  // auto parameter accepts a const or a writable config, and the auto& return type hands back a
  // reference to the field itself. Without that return type the lambda would give a copy, and a
  // loaded value would not reach the config.
  return tabla;
}
