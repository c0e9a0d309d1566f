/*
 * Keeps a sale line's values in memory: it swaps the parts the line owns, copies one line from
 * another, computes the amounts, and runs a few small statements or row reads on objects the
 * caller passes in. Quantity, price, unit discount and article give Base; VAT and surcharge
 * amounts follow only when the document has a point-of-sale side. The commission is taken from the
 * stored Base, so the amounts have to be computed before it. Code that only reads the article uses
 * the const accessor, because the other one gives the line a private copy.
 */
#include "business/lines/linea_venta.h"

#include <stdexcept>
#include <utility>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/extra_articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/menu_tpv.h"
#include "business/core/avisos.h"
#include "business/lines/documento_linea.h"
#include "business/parties/cliente.h"

TLineaVenta::TLineaVenta() : TLineaVenta(std::make_unique<TDatosLineaVenta>()) {}

TLineaVenta::TLineaVenta(std::unique_ptr<TDatosLineaVenta> datos) : FDatos(std::move(datos)) {
  // The other methods dereference FDatos without a check, so a null record from a derived class is
  // refused here.
  if (!FDatos) throw std::invalid_argument("TLineaVenta: línea sin datos");
}

// Defined here because the header only forward-declares TMenuTPV and TKit, and unique_ptr needs
// the complete types to delete them.
TLineaVenta::~TLineaVenta() = default;

void TLineaVenta::SetOferta(std::unique_ptr<TOfertaLinea> oferta) { FOferta = std::move(oferta); }

void TLineaVenta::SetMenu(std::unique_ptr<TMenuTPV> menu) {
  FMenu = std::move(menu);
  FDatos->TPV.Poner(&TDatosTPVLinea::EsMenu, FMenu != nullptr);
}

void TLineaVenta::SetKit(std::unique_ptr<TKit> kit) { FKit = std::move(kit); }

TPuntoVentaLinea& TLineaVenta::PuntoVenta(const char* operacion) const {
  TPuntoVentaLinea* tpv = FDocumento != nullptr ? FDocumento->PuntoVenta() : nullptr;
  if (tpv == nullptr)
    throw std::logic_error(std::string("TLineaVenta::") + operacion +
                           ": la línea no pertenece a un ticket ni a una factura de TPV");
  return *tpv;
}

namespace {

// A new kit of the class of `origen`, filled from it. A voucher is a pack, so it
// is tried first.
std::unique_ptr<TKit> CopiarKit(const TKit& origen) {
  if (const auto* bono = dynamic_cast<const TBono*>(&origen)) {
    auto copia = std::make_unique<TBono>();
    copia->Copiar(*bono);
    return copia;
  }
  if (const auto* pack = dynamic_cast<const TPack*>(&origen)) {
    auto copia = std::make_unique<TPack>();
    copia->Copiar(*pack);
    return copia;
  }
  if (const auto* combinado = dynamic_cast<const TCombinado*>(&origen)) {
    auto copia = std::make_unique<TCombinado>();
    copia->Copiar(*combinado);
    return copia;
  }
  // A kit of any other class is not copied: Copiar then leaves the new line without a kit.
  return nullptr;
}

}  // namespace

void TLineaVenta::Copiar(const TLineaVenta& origen) {
  // Copying onto itself would free the menu, kit and offer below before they could be read.
  if (&origen == this) return;
  GetArticulo().Copiar(origen.GetArticulo());
  FMenu.reset();
  if (origen.FMenu) {
    FMenu = std::make_unique<TMenuTPV>();
    FMenu->Copiar(*origen.FMenu);
  }
  FKit.reset();
  if (origen.FKit) FKit = CopiarKit(*origen.FKit);
  FVendedor.Copiar(origen.FVendedor);

  // Every value but the rebate and the offer mark, which keep this line's.
  const double rapelGenerado = FDatos->TPV->RapelGenerado;
  const std::int32_t rapelCodigo = FDatos->TPV->RapelCodigo;
  const bool ofertaAplicada = FDatos->TPV->OfertaAplicada;
  // Assigns only the TDatosLineaVenta part, so fields that a derived record adds keep their
  // values. It overwrites the whole TPV block, which is why three of its values are saved before
  // it and put back after it.
  static_cast<TDatosLineaVenta&>(*FDatos) = *origen.FDatos;
  FDatos->TPV.Poner(&TDatosTPVLinea::RapelGenerado, rapelGenerado);
  FDatos->TPV.Poner(&TDatosTPVLinea::RapelCodigo, rapelCodigo);
  FDatos->TPV.Poner(&TDatosTPVLinea::OfertaAplicada, ofertaAplicada);
  FDatos->TPV.Poner(&TDatosTPVLinea::EsMenu, origen.FMenu != nullptr);

  // A line copied into a document's new line stays in that document.
  if (origen.FDocumento != nullptr) FDocumento = origen.FDocumento;
  FLineaAnulada = origen.FLineaAnulada;
  FOferta.reset();
  if (origen.FOferta) FOferta = origen.FOferta->CopiaParaLinea();
}

void TLineaVenta::SetComandaImpresa(bool impresa) {
  FDatos->TPV.Poner(&TDatosTPVLinea::ComandaImpresa, impresa);
  FDatos->TPV.Poner(&TDatosTPVLinea::UdsComanda, impresa ? FDatos->Cantidad : 0);
}

// Base 60 with PorComision 5 stores and returns 3. Base is used as it stands and is not
// recomputed.
double TLineaVenta::GetComision() {
  FDatos->Comision = FDatos->Base * FDatos->PorComision / 100;
  return FDatos->Comision;
}

void TLineaVenta::CalcularImportes() {
  // The const overload matters: the plain one would detach an article shared with other lines just
  // to read it.
  const TArticulo& articuloLinea = std::as_const(*this).GetArticulo();
  const TDatosArticulo& articulo = articuloLinea.Datos();
  if (articulo.Articulo.empty()) return;
  TDatosLineaVenta& d = *FDatos;
  const TIva* iva = articuloLinea.GetIva();
  d.Iva = iva != nullptr ? iva->Datos().PorIva : 0;
  d.Recargo = iva != nullptr ? iva->Datos().PorRec : 0;
  const TDesglose* desglose = articuloLinea.GetDesgloses().GetSeleccionado();
  const double factor = desglose != nullptr ? desglose->EvaluarFormulaStock() : 1;
  double unidades = d.Cantidad;
  const TMagnitud* magnitud = articuloLinea.GetMagnitud();
  // Boxes become units: 2 boxes with a factor of 12 are 24 units. The selected breakdown's factor
  // takes precedence over the article's.
  if (magnitud != nullptr && magnitud->Datos().PorCajas)
    unidades *= desglose != nullptr ? desglose->Datos().Factor : articulo.Factor;
  d.ImporteDto = unidades * d.ImpDto;
  // The stock-formula factor scales the price part but not the discount. With 24 units, price 3,
  // ImpDto 0.5 and factor 1, ImporteDto is 12 and Base is 72 - 12 = 60; with factor 2, Base is
  // 132.
  d.Base = factor * unidades * d.Precio - d.ImporteDto;
  d.ImporteIva = 0;
  d.ImporteRecargo = 0;
  TPuntoVentaLinea* tpv = FDocumento != nullptr ? FDocumento->PuntoVenta() : nullptr;
  if (tpv == nullptr) return;
  const TDatosCliente& cliente = tpv->Cliente().Datos();
  // An exempt customer clears the percentages too, so the record does not show a rate that was not
  // charged.
  if (cliente.ExentoIva) {
    d.Iva = 0;
    d.Recargo = 0;
  } else {
    d.ImporteIva = d.Base * d.Iva / 100;
    // Either the customer or the series is enough to charge the surcharge. Base 60 at 1.4 gives
    // 0.84.
    if (cliente.ConRecargo || tpv->SerieConRecargo())
      d.ImporteRecargo = d.Base * d.Recargo / 100;
    else
      d.Recargo = 0;
  }
  d.ImporteTotal = d.Base;
}

int TLineaVenta::ConsultarComentarios(TIBQuery& query) {
  const TFamilia* familia = std::as_const(*this).GetArticulo().GetFamilia();
  const std::string codigo = familia != nullptr ? familia->Datos().Familia : std::string();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT DISTINCT cast(COMENTARIO as varchar(500)) AS COMENTARIO");
  query.SQL().Add("FROM LINEAVENTA");
  query.SQL().Add("WHERE");
  if (!codigo.empty()) query.SQL().Add("FAMILIA_=:FAMILIA_ AND");
  query.SQL().Add("(COMENTARIO <> '') AND COMENTARIO IS NOT NULL");
  query.SQL().Add("ORDER BY COMENTARIO ASC;");
  // The parameter exists only when the family clause was added, so both lines must test the same
  // condition.
  if (!codigo.empty()) query.ParamByName("FAMILIA_").SetAsString(codigo);
  query.Open();
  return query.RecordCount();
}

int TLineaVenta::GuardarRapel(TIBSQL& sql) {
  sql.Close();
  sql.SQL().Clear();
  sql.SQL().Add(
      "UPDATE LINEAVENTA SET RAPEL_GENERADO=:RAPEL_GENERADO, RAPEL_CODIGO=:RAPEL_CODIGO WHERE TICKET_=:TICKET_ AND "
      "SERIE_=:SERIE_ AND NUM_LIN=:NUM_LIN");
  sql.ParamByName("TICKET_").SetAsInteger(FDatos->TPV->NumTicket);
  sql.ParamByName("SERIE_").SetAsInteger(FDatos->TPV->SerieTicket);
  sql.ParamByName("NUM_LIN").SetAsInteger(FDatos->NumLin);
  sql.ParamByName("RAPEL_GENERADO").SetAsDouble(FDatos->TPV->RapelGenerado);
  sql.ParamByName("RAPEL_CODIGO").SetAsInteger(FDatos->TPV->RapelCodigo);
  sql.ExecQuery();
  // Read before Close; 0 means that no row matched the ticket, series and line number.
  const int filas = static_cast<int>(sql.RowsAffected());
  sql.Close();
  return filas;
}

int TLineaVenta::LeerExtra(TIBCustomStatement& fila, TArticulo& articulo) {
  // Every column is looked up first: a row without one raises before anything is added.
  const TField& codigo = fila.FieldByName("ARTICULO_");
  const TField& concepto = fila.FieldByName("CONCEPTO");
  const TField& factor = fila.FieldByName("FACTORV");
  const TField& incremento = fila.FieldByName("INCEXTRA");
  const TField& grupo = fila.FieldByName("GRUPOEXTRA_");
  // A row with neither code nor concept adds nothing, yet still returns 1, so the result does not
  // tell whether an extra was added.
  if (codigo.IsNull() && concepto.IsNull()) return 1;
  TExtraArticulo& extra = codigo.IsNull() ? articulo.NuevoComentarioExtra() : articulo.NuevoExtra();
  extra.Datos().Factor = factor.AsDouble();
  extra.Datos().IncExtra = incremento.AsDouble();
  extra.Datos().GrupoExtra = grupo.AsString();
  if (TComentario* comentario = extra.GetComentario()) {
    comentario->Texto = concepto.AsString();
    return 1;
  }
  TArticulo& propio = *extra.GetArticulo();
  // A failure here is reported and not passed on, so one unreadable article does not stop the
  // caller. Factor, IncExtra and GrupoExtra are already set by then.
  try {
    propio.LeerDeDataSet(fila);
    propio.Datos().Nombre = fila.FieldByName("concepto").AsString();
  } catch (const std::exception& e) {
    Avisar(TNivelLog::Excepcion, "Error leyendo el extra " + codigo.AsString() + " del artículo " +
                                     articulo.Datos().Articulo + ": " + e.what());
  }
  return 1;
}
