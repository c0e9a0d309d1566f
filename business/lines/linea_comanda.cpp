// The kitchen-order rows of a sale line (LINEACOMANDA): one row per line without a
// set menu, updated in place when the line is sent again; one per dish of a set
// menu that goes to the monitor; one per extra, written again on every send. The
// kitchen order is the ticket's parked copy.
#include <array>
#include <optional>
#include <stdexcept>

#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/menu_tpv.h"
#include "business/lines/documento_linea.h"
#include "business/lines/filas_tpv.h"
#include "platform/db/ibx.h"

namespace {

// The three rows: a line without set menu, a dish of a set menu, an extra.
enum class TTipoComanda : std::uint8_t { Linea, Plato, Extra };

// Carries what the column functions read while one statement is bound. Fila sets what the three
// kinds share and the caller sets the rest. The pointers are borrowed, so the line, its owner, the
// articles and the monitor string must outlive the row.
class TFilaComanda : public TPortadorDatos {
 public:
  TTipoComanda tipo = TTipoComanda::Linea;
  const TLineaVenta* linea = nullptr;
  TPuntoVentaLinea* dueno = nullptr;
  TClaveAparcado aparcado;
  const std::string* monitor = nullptr;
  std::int32_t envio = 0;
  const TArticulo* articulo = nullptr;  // the line's, the dish or the extra's; null for a comment
  const TArticulo* portador = nullptr;  // the line's, the dish, or the article whose extras
  const TExtraArticulo* extra = nullptr;
  std::string grupo;
  std::int32_t numLinComanda = 0;
  std::int32_t numLinMenu = -1;  // -1: none
  std::int64_t idLin = 0;        // an extra's: the identifier of the row it belongs to

  // Both shortcuts dereference without a test, so `linea` and `portador` must be set before the
  // row is bound. `articulo` may be null, which is why its columns go through DelArticulo.
  const TDatosLineaVenta& L() const { return linea->Datos(); }
  const TDatosArticulo& P() const { return portador->Datos(); }
};

using K = TFilaComanda;
using T = TTipoComanda;
using TC = TTipoColumna;

TValorCampo Nulo(const K&) { return {}; }

// Entries of one name bind one parameter, so a column declared at two places
// gives the same value at both.
TValorCampo NumLinMenu(const K& f) { return f.numLinMenu < 0 ? TValorCampo() : TValorCampo(std::int64_t{f.numLinMenu}); }

// A value of the row's article, NULL for a comment extra.
template <class F>
TValorCampo DelArticulo(const K& f, F valor) {
  return f.articulo != nullptr ? TValorCampo(valor(*f.articulo)) : TValorCampo();
}

// `linea`'s value for a line row, `plato`'s for a dish, `extra`'s for an extra.
template <class A, class B, class C>
auto Segun(TTipoColumna tipo, A linea, B plato, C extra) {
  // The three functions may return different types, but a column needs one. A plain value is
  // converted for the column's type; a TValorCampo passes unchanged, so the NULL from Nulo is
  // kept.
  const auto valor = [tipo](auto v) -> TValorCampo {
    if constexpr (std::is_same_v<decltype(v), TValorCampo>)
      return v;
    else
      return declaracion_detail::AValor(v, tipo);
  };
  // Captures by value because the result is kept in the static registry, after the parameters of
  // Segun are gone.
  return [=](const K& f) -> TValorCampo {
    switch (f.tipo) {
      case T::Linea: return valor(linea(f));
      case T::Plato: return valor(plato(f));
      default: return valor(extra(f));
    }
  };
}

// Describes three variants of one table; Solo limits an entry to the variants it names. So
// IDLIN_COMANDA draws a new identifier for a line or dish, while an extra binds `idLin`. An
// extra's FINALIZADO is read from the row with the same send and number and ESEXTRA 0, so that row
// has to be written before its extras.
const TRegistro<K>& Declaracion() {
  constexpr auto A = T::Linea;
  constexpr auto B = T::Plato;
  constexpr auto C = T::Extra;
  const auto cero = [](const K&) { return 0.0; };
  // Built on the first call and kept, so the functions must get the line's data through the row. A
  // dish's CANTIDAD turns negative with the line's: a line of -1 and a dish of 2 store -2, while a
  // line of 3 and the same dish store 2, with the 3 in CANTIDADMENU.
  static const auto d =
      TRegistro<K>({.nombre = "Línea de comanda"}, {{A, "LINEACOMANDA"}, {B, "LINEACOMANDA"}, {C, "LINEACOMANDA"}})
          .Calculada("IDCOMANDA", TC::Entero, [](const K& f) { return f.aparcado.Ticket; })
          .Calculada("IDENVIO_COMANDA", TC::Entero, [](const K& f) { return f.envio; })
          .Constante("IDLIN_COMANDA", "gen_id(IDLIN_COMANDA,1)").Solo(A, B)
          .Calculada("IDLIN_COMANDA", TC::Entero, [](const K& f) { return f.idLin; }).Solo(C)
          .Calculada("NUM_LIN_COMANDA", TC::Entero, [](const K& f) { return f.numLinComanda; })
          .Calculada("NUM_LIN_MENU", TC::Entero, NumLinMenu).Solo(C)
          .Calculada("NUM_LIN_ANULADA", TC::Entero, [](const K& f) { return filas_tpv::NumLinAnulada(*f.linea); })
          .Solo(C)
          .Calculada("TICKET_APARCADO", TC::Entero, [](const K& f) { return f.aparcado.Ticket; })
          .Calculada("SERIE_APARCADO", TC::Entero, [](const K& f) { return f.aparcado.Serie; })
          .Calculada("CAJA_APARCADO", TC::Entero, [](const K& f) { return f.aparcado.Caja; })
          .Calculada("NUM_LIN", TC::Entero, [](const K& f) { return f.L().NumLin; })
          .Calculada("HORA", TC::FechaHora, [](const K& f) { return f.L().Hora; })
          .Calculada("ARTICULO_", TC::Texto, [](const K& f) { return DelArticulo(f, [](const TArticulo& a) { return a.Datos().Articulo; }); })
          .Calculada("CONCEPTO", TC::Texto,
                     Segun(TC::Texto, [](const K& f) { return f.L().Concepto; }, [](const K& f) { return f.P().Nombre; },
                           [](const K& f) { return f.extra->GetDescripcion(); }))
          .Calculada("CANTIDAD", TC::Doble,
                     Segun(TC::Doble, [](const K& f) { return f.L().Cantidad; },
                           [](const K& f) { return f.L().Cantidad < 0 ? -f.P().Cantidad : f.P().Cantidad; },
                           [](const K& f) { return f.linea->GetMenu() ? f.P().Cantidad : f.L().Cantidad; }))
          .Calculada("FACTORV", TC::Doble,
                     Segun(TC::Doble, [](const K& f) { return filas_tpv::FactorVenta(*f.portador); },
                           [](const K& f) { return f.P().Factor; }, [](const K& f) { return f.extra->Datos().Factor; }))
          .Calculada("MAGNITUD_", TC::Texto, [](const K& f) { return DelArticulo(f, filas_tpv::CodigoMagnitud); })
          .Calculada("IVA_", TC::Entero,
                     Segun(TC::Entero, [](const K& f) { return filas_tpv::CodigoIva(f.linea->GetArticulo()); },
                           [](const K& f) { return filas_tpv::CodigoIva(f.linea->GetArticulo()); }, Nulo))
          .Calculada("SUBFAMILIA_", TC::Texto, [](const K& f) { return DelArticulo(f, filas_tpv::CodigoSubFamilia); })
          .Calculada("FAMILIA_", TC::Texto, [](const K& f) { return DelArticulo(f, filas_tpv::CodigoFamilia); })
          .Calculada("VENDEDOR_", TC::Texto, [](const K& f) { return f.linea->CodigoVendedor(); })
          .Calculada("PARTEDEMENU", TC::FlagSN,
                     Segun(TC::FlagSN, [](const K& f) { return f.L().TPV->ParteDeMenu; }, [](const K&) { return true; },
                           [](const K&) { return false; }))
          .Constante("GRUPO", "''").Solo(A)
          .Calculada("GRUPO", TC::Texto, [](const K& f) { return f.grupo; }).Solo(B, C)
          .Calculada("CODIGOMENU", TC::Texto,
                     Segun(TC::Texto, [](const K&) { return std::string("0"); },
                           [](const K& f) { return f.linea->GetArticulo().Datos().Articulo; },
                           [](const K& f) { return f.linea->GetMenu() ? f.linea->GetArticulo().Datos().Articulo : ""; }))
          .Calculada("CONCEPTOMENU", TC::Texto, [](const K& f) { return f.L().Concepto; }).Solo(B)
          .Calculada("CANTIDADMENU", TC::Doble, [](const K& f) { return f.L().Cantidad; }).Solo(B)
          .Calculada("COMBINADO_", TC::Texto,
                     [](const K& f) { return f.tipo == T::Linea ? filas_tpv::Combinado(*f.linea) : TValorCampo(); })
          .Solo(A, B)
          .Constante("COMBINADO_", "NULL").Solo(C)
          .Calculada("COMENTARIO", TC::Texto,
                     Segun(TC::Texto, [](const K& f) { return f.L().Comentario; }, [](const K& f) { return f.P().Comentario; },
                           Nulo))
          .Calculada("COMENTARIO_MENU", TC::Texto, [](const K& f) { return f.L().Comentario; }).Solo(B)
          .Calculada("INVITACION", TC::FlagSN,
                     [](const K& f) {
                       return f.tipo == T::Linea ? declaracion_detail::AValor(f.L().Invitacion, TC::FlagSN) : TValorCampo();
                     })
          .Calculada("ENOFERTA", TC::FlagSN,
                     [](const K& f) {
                       // A dish or an extra stores the text 0 here, where INVITACION stores NULL.
                       return f.tipo == T::Linea ? declaracion_detail::AValor(f.L().EnOferta, TC::FlagSN)
                                                 : TValorCampo(std::string("0"));
                     })
          .Calculada("DTO", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().Dto; }, cero, cero))
          .Calculada("CUANTIADTO", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().ImporteDto; }, cero, cero))
          .Calculada("PRECIO", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().Precio; }, cero, cero))
          .Calculada("PRECIOCOSTE", TC::Doble,
                     [](const K& f) { return DelArticulo(f, [](const TArticulo& a) { return a.Datos().PrecioCoste; }); })
          .Calculada("BASE", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().Base; }, cero, Nulo))
          .Calculada("IVA", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().Iva; }, Nulo, cero))
          .Calculada("CUANTIAIVA", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().ImporteIva; }, cero, Nulo))
          .Calculada("RECARGO", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().ImporteRecargo; }, cero, cero))
          .Calculada("COMISION", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().Comision; }, cero, cero))
          .Calculada("PORCOMISION", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().PorComision; }, cero, Nulo))
          .Calculada("CODBARRAS", TC::Texto,
                     [](const K& f) {
                       // TPV is dereferenced for the three kinds of row, so it must be set even
                       // where the result is NULL.
                       const std::string& codigo = f.L().TPV->CodBarras;
                       return f.tipo == T::Linea && !codigo.empty() ? TValorCampo(codigo) : TValorCampo();
                     })
          .Calculada("CAJAS", TC::Doble, Segun(TC::Doble, [](const K& f) { return f.L().Cajas; },
                                               [](const K& f) { return f.L().Cajas; }, Nulo))
          .Calculada("LORDART", TC::Entero, [](const K& f) { return f.P().OrdArt; })
          .Calculada("POSCOMENSAL", TC::Entero, [](const K& f) { return f.P().PosComensal; }).Solo(A, B)
          .Constante("ESEXTRA", "1").Solo(C)
          .Calculada("GRUPOEXTRA_", TC::Texto, [](const K& f) { return f.extra->Datos().GrupoExtra; }).Solo(C)
          .Calculada("INCEXTRA", TC::Doble,
                     [](const K& f) { return f.tipo == T::Plato ? f.P().IncPrecio : f.extra->Datos().IncExtra; })
          .Solo(B, C)
          .Calculada("LIN_ANULADA", TC::Flag10, [](const K& f) { return f.L().TPV->LinAnulada; }).Solo(A)
          .Constante("NUM_LIN_REF", "NULL").Solo(A)
          .Calculada("NUM_LIN_ANULADA", TC::Entero, [](const K& f) { return filas_tpv::NumLinAnulada(*f.linea); })
          .Solo(A)
          .Calculada("NUM_LIN_ART", TC::Entero,
                     [](const K& f) { return f.tipo == T::Extra ? f.numLinComanda : f.L().NumLin; })
          .Calculada("ID_TERMINAL_LIN", TC::Codigo,
                     [](const K& f) {
                       // Line and dish rows take the sale line's identifier, so it does not tell
                       // two dishes of one menu apart.
                       return f.tipo == T::Extra ? TValorCampo()
                                                 : declaracion_detail::AValor(f.L().TPV->IdTerminalLin, TC::Codigo);
                     })
          .Calculada("CODMON_", TC::Texto, [](const K& f) { return *f.monitor; })
          .Constante("CODIMPRE_", "NULL")
          .Calculada("OFERTA_", TC::Entero, [](const K& f) { return filas_tpv::Oferta(*f.linea); })
          .Calculada("NUMEXTRAS", TC::Entero, [](const K& f) { return f.portador->Extras().GetCount(); }).Solo(A, B)
          .Calculada("TIEMPOPREPLATO", TC::Entero, [](const K& f) { return f.P().TiempoPreparacion; }).Solo(A, B)
          .Calculada("NUM_LIN_MENU", TC::Entero, NumLinMenu).Solo(B)
          .Calculada("NUM_LIN_ANULADA", TC::Entero, [](const K& f) { return filas_tpv::NumLinAnulada(*f.linea); })
          .Solo(B)
          .Calculada("LIN_ANULADA", TC::Flag10, [](const K& f) { return f.L().TPV->LinAnulada; }).Solo(B)
          .Constante("FINALIZADO",
                     "(SELECT FIRST 1 L2.FINALIZADO FROM LINEACOMANDA L2 WHERE L2.IDENVIO_COMANDA=:IDENVIO_COMANDA AND "
                     "L2.NUM_LIN_COMANDA=:NUM_LIN_COMANDA AND L2.ESEXTRA=0)")
          .Solo(C);
  return d;
}

// The statement of a row: A and B update the row they match (each drawing a new
// identifier, which they return), C inserts.
const std::string& Texto(TTipoComanda tipo) {
  // Indexed by the value of TTipoComanda, so the order here must follow the enum. The insert text
  // gets UPDATE OR in front and its MATCHING clause behind. The dishes of one set menu share
  // NUM_LIN, so their clause adds NUM_LIN_COMANDA; without it the second dish would hit the first
  // one's row.
  static const std::array<std::string, 3> textos = [] {
    const std::string a = Declaracion().SqlInsertar(static_cast<int>(T::Linea));
    const std::string b = Declaracion().SqlInsertar(static_cast<int>(T::Plato));
    return std::array<std::string, 3>{
        "UPDATE OR " + a + " MATCHING (IDCOMANDA,CODMON_,NUM_LIN) RETURNING IDLIN_COMANDA",
        "UPDATE OR " + b + " MATCHING (IDCOMANDA,CODMON_,NUM_LIN,NUM_LIN_COMANDA) RETURNING IDLIN_COMANDA",
        Declaracion().SqlInsertar(static_cast<int>(T::Extra))};
  }();
  return textos[static_cast<std::size_t>(tipo)];
}

// Runs the row; for A and B keeps the identifier drawn in `idLin`.
int Escribir(TIBSQL& sql, const K& fila, std::optional<std::int64_t>* idLin = nullptr) {
  // The query object is shared by the whole save, so it is closed before its text changes. The
  // text is set before Enlazar because the parameters come from it.
  sql.Close();
  sql.SQL().SetText(Texto(fila.tipo));
  Declaracion().Enlazar(fila, sql);
  sql.ExecQuery();
  // Read before Close, while the RETURNING value is still there. Pass `idLin` for a line or a dish
  // only: the extra's insert returns no such field.
  if (idLin != nullptr) *idLin = sql.FieldByName("IDLIN_COMANDA").AsInt64();
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

// Deletes the extras rows stored for a line (`columna` NUM_LIN) or a dish
// (NUM_LIN_COMANDA) on the monitor.
void BorrarExtras(TIBSQL& sql, std::int32_t idComanda, const std::string& monitor, const char* columna,
                  std::int32_t numero) {
  // ESEXTRA=1 leaves the main row in place. `columna` is joined into the text, as a column name
  // cannot be a parameter, so it must be a fixed name from the code; the values are bound.
  sql.Close();
  sql.SQL().SetText(std::string("DELETE FROM LINEACOMANDA WHERE IDCOMANDA=:IDCOMANDA AND CODMON_=:CODMON AND ") +
                    columna + "=:NUM_LIN AND ESEXTRA=1");
  sql.ParamByName("IDCOMANDA").SetAsInteger(idComanda);
  sql.ParamByName("CODMON").SetAsString(monitor);
  sql.ParamByName("NUM_LIN").SetAsInteger(numero);
  sql.ExecQuery();
  sql.Close();
}

// Fills the fields the three kinds share; the caller still sets `portador`, the numbers and, where
// they apply, the article, group and extra. It keeps the address of `monitor`, so do not pass a
// temporary string.
K Fila(TTipoComanda tipo, const TLineaVenta& linea, TPuntoVentaLinea& dueno, const TClaveAparcado& aparcado,
       const std::string& monitor, std::int32_t envio) {
  K fila;
  fila.tipo = tipo;
  fila.linea = &linea;
  fila.dueno = &dueno;
  fila.aparcado = aparcado;
  fila.monitor = &monitor;
  fila.envio = envio;
  return fila;
}

// The generator's current value, for extras of a call that drew none.
std::int64_t IdActual(TIBSQL& sql) {
  sql.Close();
  // A step of 0 reads the generator without advancing it, and RDB$DATABASE is the Firebird system
  // table with a single row, so one value comes back.
  sql.SQL().SetText("SELECT gen_id(IDLIN_COMANDA,0) FROM RDB$DATABASE");
  sql.ExecQuery();
  const std::int64_t id = sql.Fields(0).AsInt64();
  sql.Close();
  return id;
}

}  // namespace

// Gives the parked ticket's key for the kitchen rows. The save methods call it before their own
// first statement, so a line outside a parked ticket fails before it writes. `operacion` names the
// caller in the message.
TClaveAparcado TLineaVenta::Aparcado(const char* operacion) const {
  const std::optional<TClaveAparcado> aparcado = PuntoVenta(operacion).ClaveAparcado();
  if (!aparcado)
    throw std::logic_error(std::string("TLineaVenta::") + operacion + ": la línea no pertenece a un ticket aparcado");
  return *aparcado;
}

// Stores the property values of a breakdown. With `sustituir`, a value already stored for the same
// series, ticket, line and property is overwritten; without it the values go in as plain inserts.
void TLineaVenta::InsertarValoresComanda(TIBSQL& sql, const TDesglose& desglose, bool sustituir) {
  TPuntoVentaLinea& dueno = PuntoVenta("GuardarLineaComanda");
  filas_tpv::InsertarValores(sql, sustituir ? "UPDATE OR INSERT INTO" : "INSERT INTO", "VAL_PROP_LINEACOMANDA",
                             "TICKET_", sustituir ? " MATCHING (SERIE_,TICKET_,NUM_LIN,PROPIEDAD_)" : "", desglose,
                             {dueno.Caja(), dueno.Serie(), dueno.NumeroDocumento(),
                              FDocumento->GetContadorLineas() - 1, GetArticulo().Datos().Articulo});
}

// Without a set menu it clears the old extras, writes the line's row and then the breakdown; with
// one, GuardarPlatosComanda writes the dishes. The extras of the line's own article come last, as
// they need `idLin`. They do not change the returned count.
int TLineaVenta::GuardarLineaComanda(TIBSQL& sql, const std::string& monitor, std::int32_t envio) {
  const TClaveAparcado aparcado = Aparcado("GuardarLineaComanda");
  std::optional<std::int64_t> idLin;
  int filas = 0;
  if (!FMenu) {
    // Called for its effect on the line, ahead of the row that binds Comision and PorComision.
    GetComision();
    // The stored extras share the row's match columns: they go first, so that the
    // row's update matches the row alone.
    BorrarExtras(sql, aparcado.Ticket, monitor, "NUM_LIN", FDatos->NumLin);
    K fila = Fila(T::Linea, *this, PuntoVenta("GuardarLineaComanda"), aparcado, monitor, envio);
    fila.articulo = fila.portador = &GetArticulo();
    // The line number serves as kitchen number too. The extras below are passed the same one, so
    // their FINALIZADO subquery finds this row.
    fila.numLinComanda = FDatos->NumLin;
    filas = Escribir(sql, fila, &idLin);
    if (TDesglose* desglose = GetArticulo().GetDesgloses().GetSeleccionado()) {
      if (desglose->GetNuevo()) desglose->Insertar(sql);
      InsertarValoresComanda(sql, *desglose, true);
    }
  } else {
    // `idLin` comes back with the identifier of the last dish written, or empty if none was.
    filas = GuardarPlatosComanda(sql, monitor, envio, idLin);
  }
  // The empty group and the -1 mark extras of the line's article and not of a dish; -1 makes
  // NUM_LIN_MENU NULL.
  if (GetArticulo().Extras().GetCount() > 0)
    GuardarExtrasComanda(sql, monitor, envio, GetArticulo(), FDatos->NumLin, std::string(), -1, idLin);
  sql.Close();
  return filas;
}

// Writes the dishes with their extras, but not the extras of the menu article itself, which
// GuardarLineaComanda adds. Without a set menu it returns 0.
int TLineaVenta::GuardarLineaComandaMenu(TIBSQL& sql, const std::string& monitor, std::int32_t envio) {
  std::optional<std::int64_t> idLin;
  return GuardarPlatosComanda(sql, monitor, envio, idLin);
}

// Walks the groups of the set menu and, for a dish due on this monitor, clears its extras, then
// writes its row, its values and its new extras. The result is the count of the last write, not a
// sum: three dishes of one row each give 1.
int TLineaVenta::GuardarPlatosComanda(TIBSQL& sql, const std::string& monitor, std::int32_t envio,
                                      std::optional<std::int64_t>& idLin) {
  const TClaveAparcado aparcado = Aparcado("GuardarLineaComandaMenu");
  int filas = 0;
  if (!FMenu) return filas;
  for (int g = 0; g < FMenu->GetCountGrupos(); ++g) {
    TGrupo& grupo = FMenu->GetGrupo(g);
    for (int j = 0; j < grupo.GetCount(); ++j) {
      TArticulo& plato = grupo.GetArticulo(j);
      TDatosArticulo& p = plato.Datos();
      if (!plato.TieneMonitorCocina(monitor)) continue;
      // A dish already printed is left as stored unless the dish or the whole line carries ActCom.
      // The test comes before BorrarExtras, so a skipped dish keeps its extras rows too.
      if (p.ComandaImpresa && !p.ActCom && !FDatos->TPV->ActCom) continue;
      // A negative number means not numbered yet. The new one is kept in the dish, so a later send
      // matches the same row and updates it.
      if (p.NumLinComanda < 0) p.NumLinComanda = grupo.NuevoNumLinComanda(g);
      // Puts group and position into one number: the first dish of the first group gets 1000, the
      // fourth of the third group 2 * 1000 + 3 + 1000 = 3003. Numbers stay distinct while a group
      // has at most 1000 dishes.
      const std::int32_t numLinMenu = g * 1000 + j + 1000;
      // Compares the dish's number and not NUM_LIN, which the dishes of the menu share, so their
      // extras stay. It has to follow the numbering above.
      BorrarExtras(sql, aparcado.Ticket, monitor, "NUM_LIN_COMANDA", p.NumLinComanda);
      K fila = Fila(T::Plato, *this, PuntoVenta("GuardarLineaComandaMenu"), aparcado, monitor, envio);
      fila.articulo = fila.portador = &plato;
      fila.grupo = grupo.Datos().Grupo;
      fila.numLinComanda = p.NumLinComanda;
      fila.numLinMenu = numLinMenu;
      // Replaces the previous dish's identifier, so the extras written below get that of their own
      // dish.
      filas = Escribir(sql, fila, &idLin);
      if (const TDesglose* desglose = plato.GetDesgloses().GetSeleccionado())
        InsertarValoresComanda(sql, *desglose, false);
      if (plato.Extras().GetCount() > 0)
        filas = GuardarExtrasComanda(sql, monitor, envio, plato, p.NumLinComanda, grupo.Datos().Grupo, numLinMenu,
                                     idLin);
    }
  }
  return filas;
}

// Inserts one row per extra of `articulo`, reusing one row object in which just the extra and its
// article change. The main row must be written first, because the extras take its identifier and
// FINALIZADO. Returns the count of the last insert, 0 without extras.
int TLineaVenta::GuardarExtrasComanda(TIBSQL& sql, const std::string& monitor, std::int32_t envio,
                                      const TArticulo& articulo, std::int32_t numLinComanda, const std::string& grupo,
                                      std::int32_t numLinMenu, std::optional<std::int64_t> idLin) {
  const TClaveAparcado aparcado = Aparcado("GuardarExtrasComanda");
  if (articulo.Extras().GetCount() == 0) return 0;
  K fila = Fila(T::Extra, *this, PuntoVenta("GuardarExtrasComanda"), aparcado, monitor, envio);
  fila.portador = &articulo;
  fila.grupo = grupo;
  fila.numLinComanda = numLinComanda;
  fila.numLinMenu = numLinMenu;
  // The extras share the identifier of the row they belong to. IdActual runs on the same query
  // object, so it must come before the first extra is bound.
  fila.idLin = idLin ? *idLin : IdActual(sql);
  int filas = 0;
  for (int i = 0; i < articulo.Extras().GetCount(); ++i) {
    fila.extra = &articulo.GetExtra(i);
    // Null for a comment: the article columns become NULL, and the text still arrives through
    // CONCEPTO, which reads the extra's description.
    fila.articulo = fila.extra->GetArticulo();
    filas = Escribir(sql, fila);
  }
  return filas;
}
