// Loading a point-of-sale document's lines from the rows of one of its line
// tables (a ticket's three, the point-of-sale invoice's): a row per
// line, per dish of a set menu and per extra, and per property value of each
// (joined). One walk forwards over the rows, with one step back after each
// breakdown; every lookup (VAT, offer, kit, properties, breakdown stock, groups of
// extras) reuses one auxiliary query.
#include <cmath>
#include <memory>
#include <string>

#include "business/catalogue/bono.h"
#include "business/catalogue/combinado.h"
#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/menu_tpv.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/propiedad.h"
#include "business/catalogue/subfamilia.h"
#include "business/parties/proveedor.h"
#include "business/documents/documento_tpv.h"
#include "platform/rtl/text_helpers.h"

namespace {

using L = TTablaTPV;

// The statement of each table, in TTablaTPV's order.
constexpr const char* kSelect[] = {
    "SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS NOMVENDEDOR, O.TIPO_ AS "
    "TIPO_OFERTA\n"
    "FROM LINEAVENTA L \n"
    "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ \n"
    "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ \n"
    "LEFT OUTER JOIN VAL_PROP_LINEAVENTA V ON (L.CAJA_=V.CAJA_ AND L.SERIE_=V.SERIE_ AND L.TICKET_=V.TICKET_ AND "
    "L.NUM_LIN=V.NUM_LIN)\n"
    "LEFT OUTER JOIN VENDEDOR EMP ON L.VENDEDOR_=EMP.VENDEDOR_\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n"
    "WHERE L.TICKET_ = :TICKET_ AND L.SERIE_ = :SERIE_\n"
    "ORDER BY L.NUM_LIN ASC",
    "SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS NOMVENDEDOR, O.TIPO_ AS "
    "TIPO_OFERTA\n"
    "FROM LINEAFACTURA L \n"
    "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ \n"
    "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ \n"
    "LEFT OUTER JOIN VAL_PROP_LINEAFACTURA V ON (L.SERIE_=V.SERIE_ AND L.FACTURA_=V.FACTURA_ AND L.NUM_LIN=V.NUM_LIN)\n"
    "LEFT OUTER JOIN VENDEDOR EMP ON L.VENDEDOR_=EMP.VENDEDOR_\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n"
    "WHERE L.FACTURA_ = :FACTURA_ AND L.SERIE_ = :SERIE_\n"
    "ORDER BY L.NUM_LIN ASC",
    nullptr,  // Temporal: not loaded
    "SELECT DISTINCT L.*, V.*, A.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS NOMVENDEDORLIN, O.TIPO_ AS "
    "TIPO_OFERTA, M.FIJO AS MENUFIJO\n"
    "FROM LINEAVENTA_APARCADO L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN MENU M ON M.MENU_=L.ARTICULO_\n"
    "LEFT OUTER JOIN VENDEDOR EMP ON EMP.VENDEDOR_=L.VENDEDOR_\n"
    "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN VAL_PROP_LINEAVENTA_APARCADO V ON (L.SERIE_=V.SERIE_ AND L.TICKET_=V.TICKET_ AND "
    "L.NUM_LIN=V.NUM_LIN)\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n"
    "WHERE L.TICKET_ = :TICKET_ AND L.SERIE_ = :SERIE_\n"
    "ORDER BY L.NUM_LIN_ART ASC, L.NUM_LIN_COMANDA ASC, L.NUM_LIN ASC",
    "SELECT DISTINCT L.*, V.*, A.*, AGE.ARTICULO_ AS TIENEEXTRAS\n"
    "FROM LINEAVENTA_RESERVADO L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN "
    "ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN VAL_PROP_LINEAVENTA_RESERVADO V ON "
    "(L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)\n"
    "WHERE L.TICKET_ = :TICKET_\n"
    "ORDER BY L.NUM_LIN ASC",
};

std::string Texto(TIBQuery& q, const char* columna) { return q.FieldByName(columna).AsString(); }
double Doble(TIBQuery& q, const char* columna) { return q.FieldByName(columna).AsDouble(); }
std::int32_t Entero(TIBQuery& q, const char* columna) { return q.FieldByName(columna).AsInteger(); }
bool Nulo(TIBQuery& q, const char* columna) { return q.FieldByName(columna).IsNull(); }
bool EsS(TIBQuery& q, const char* columna) { return Texto(q, columna) == "S"; }

// One load: the rows, the place they come from and the lookups' query.
class TCargaLineas {
 public:
  TCargaLineas(TDocumentoTPV& documento, TIBQuery& query, L tabla)
      : FTicket(documento), FQ(query), FLugar(tabla), FAux(query.Database(), query.Transaction()) {}

  void Ejecutar() {
    while (!FQ.Eof()) Linea();
  }

 private:
  // A closed ticket's or an invoice's lines.
  bool Cerrado() const { return FLugar == L::Venta || FLugar == L::Factura; }
  bool Aparcado() const { return FLugar == L::Aparcado; }
  bool Reservado() const { return FLugar == L::Reservado; }

  void Linea();
  void Columnas(TLineaVenta& linea);
  void Oferta(TLineaVenta& linea);
  void CargaAutomatica(TLineaVenta& linea);
  void Menu(TLineaVenta& linea);
  void Platos(TLineaVenta& linea, TGrupo& grupo);
  void Plato(TGrupo& grupo, TArticulo& plato);
  void Kit(TLineaVenta& linea);
  // The extras rows of the current row's NUM_LIN_REF into `articulo` (none: the
  // rows are passed over); a row without NUM_LIN_REF is passed over alone.
  void Extras(TLineaVenta& linea, TArticulo* articulo);
  // The breakdown of `articulo` from the rows from the current one on that share
  // its NUM_LIN (and, for a dish, its article); the cursor stays on the last.
  void Desglose(TArticulo& articulo, bool esPlato);

  TDocumentoTPV& FTicket;
  TIBQuery& FQ;
  L FLugar;
  TIBQuery FAux;
};

void TCargaLineas::Linea() {
  TLineaVenta& linea = FTicket.NuevaLinea();
  linea.Datos().NumLin = FTicket.GetCount() - 1;
  TArticulo& articulo = linea.GetArticulo();
  articulo.LeerDeDataSet(FQ);
  Columnas(linea);
  if (!Reservado()) Oferta(linea);
  if (Cerrado()) CargaAutomatica(linea);
  const std::string menu = Texto(FQ, "CODIGOMENU");
  if (!menu.empty() && menu != "0") {
    Menu(linea);
  } else {
    Kit(linea);
  }
  if (articulo.CargarPropiedades(FAux) > 0) Desglose(articulo, false);
  if (!linea.GetMenu()) FQ.Next();
  // The row the cursor stands on now: the first after the line's rows, or the
  // last one when the data has ended.
  if (!Nulo(FQ, "TIENEEXTRAS")) articulo.CargarGruposExtra(FAux);
  if (FQ.Eof()) return;
  if (Entero(FQ, "ESEXTRA") != 0) {
    // An extra row without the row it belongs to starts a line of its own.
    if (!Nulo(FQ, "NUM_LIN_REF")) Extras(linea, &articulo);
    articulo.Datos().ImporteExtras = articulo.SumaIncrementosExtras();
  }
}

void TCargaLineas::Columnas(TLineaVenta& linea) {
  TDatosLineaVenta& d = linea.Datos();
  TArticulo& a = linea.GetArticulo();
  if (const TField* terminal = FQ.FindField("ID_TERMINAL_LIN")) d.IdTerminalLin = terminal->AsString();
  d.Concepto = Texto(FQ, "concepto");
  a.Datos().Factor = Doble(FQ, "FACTORV");
  a.GetIva()->Datos().Iva = Entero(FQ, "iva_");
  a.GetIva()->Consultar(FAux);
  linea.GetVendedor().DatosUsuario().Vendedor = Texto(FQ, "vendedor_");
  if (!Reservado()) linea.GetVendedor().Datos().Nombre = Texto(FQ, Cerrado() ? "NOMVENDEDOR" : "NOMVENDEDORLIN");
  d.Comentario = Texto(FQ, "comentario");
  d.Dto = Doble(FQ, "dto");
  d.ImporteDto = Doble(FQ, "cuantiadto");
  if (Aparcado()) {
    const double cantidad = Doble(FQ, "cantidad");
    d.ImpDto = cantidad != 0 ? d.ImporteDto / cantidad : 0;
  }
  d.Cantidad = Doble(FQ, "cantidad");
  d.Invitacion = EsS(FQ, "invitacion");
  d.Precio = Doble(FQ, "precio");
  if (Aparcado()) d.PrecioTar = Doble(FQ, "PRECIO_TAR");
  d.EnOferta = EsS(FQ, "enoferta");
  a.Datos().PrecioCoste = Doble(FQ, "preciocoste");
  d.Base = Doble(FQ, "base");
  d.Iva = Doble(FQ, "iva");
  d.ImporteIva = Doble(FQ, "cuantiaiva");
  d.Hora = FQ.FieldByName("hora").AsDateTime();
  d.ImporteRecargo = Doble(FQ, "recargo");
  if (Cerrado() && d.Base != 0) d.Recargo = std::fabs(d.ImporteRecargo / d.Base) * 100;
  if (Aparcado()) d.ComandaImpresa = EsS(FQ, "ComandaImpresa");
  d.PorComision = Doble(FQ, "PORCOMISION");
  if (Cerrado()) {
    d.ImporteTotal = d.Cantidad * d.Precio - d.ImporteDto;
    if (!Nulo(FQ, "CODBARRAS")) d.CodBarras = Texto(FQ, "CODBARRAS");
  }
  if (!Reservado()) d.Cajas = Doble(FQ, "CAJAS");
  a.Datos().OrdArt = static_cast<std::int16_t>(Entero(FQ, "LORDART"));
  if (!Reservado()) {
    a.Datos().PosComensal = Entero(FQ, "POSCOMENSAL");
    d.EstadoArt = Entero(FQ, "ESTADO_ART");
  }
  if (Cerrado()) {
    d.RapelGenerado = Doble(FQ, "RAPEL_GENERADO");
    d.RapelCodigo = Entero(FQ, "RAPEL_CODIGO");
  }
  if (Aparcado() && Entero(FQ, "ORDENVIADO") != 0) d.OrdEnviado = true;
  if (Entero(FQ, "LIN_ANULADA") != 0) d.LinAnulada = true;
  // Only a line already built can be the one cancelled.
  if (!Nulo(FQ, "NUM_LIN_ANULADA")) {
    const std::int32_t anulada = Entero(FQ, "NUM_LIN_ANULADA");
    if (anulada >= 0 && anulada < FTicket.GetCount()) linea.SetLineaAnulada(&FTicket.GetLinea(anulada));
  }
  if (Reservado()) CargaAutomatica(linea);
  if (!Reservado()) d.UdsComanda = Doble(FQ, "UDS_COMANDA");
  if (Cerrado()) d.TfidePuntosCanjeados = Entero(FQ, "tfide_puntos_canjeados");
  // An invoice's line names the ticket line it came from.
  if (FLugar == L::Factura) {
    const bool deTicket = !Nulo(FQ, "SERIE_TICKET") && !Nulo(FQ, "NUM_TICKET");
    d.SerieTicket = deTicket ? Entero(FQ, "SERIE_TICKET") : 0;
    d.NumTicket = deTicket ? Entero(FQ, "NUM_TICKET") : 0;
    d.RefTicket = deTicket;
  }
  if (Aparcado()) {
    CargaAutomatica(linea);
    if (Entero(FQ, "ACTCOM") != 0) d.ActCom = true;
  }
}

void TCargaLineas::CargaAutomatica(TLineaVenta& linea) {
  if (Entero(FQ, "ARTCARGAUTO") > 0) linea.Datos().ArtCargAuto = true;
  linea.Datos().CodTarifa = Texto(FQ, "CODTARIFA");
}

void TCargaLineas::Oferta(TLineaVenta& linea) {
  linea.SetOferta(nullptr);
  if (Nulo(FQ, "oferta_") || Nulo(FQ, "TIPO_OFERTA")) return;
  // A kind other than 1, 2 or 3 gives the line no offer.
  linea.SetOferta(CargarOfertaLinea(Entero(FQ, "TIPO_OFERTA"), Entero(FQ, "oferta_"), FAux));
}

void TCargaLineas::Menu(TLineaVenta& linea) {
  auto nuevo = std::make_unique<TMenuTPV>();
  TMenuTPV& menu = *nuevo;
  linea.SetMenu(std::move(nuevo));
  const std::string codigo = Texto(FQ, "CODIGOMENU");
  menu.SetArticulo(codigo);
  menu.SetNombre(Texto(FQ, "CONCEPTO"));
  menu.SetPrecio(Doble(FQ, "PRECIO"));
  if (Aparcado()) menu.Datos().Fijo = Entero(FQ, "MENUFIJO") != 0;
  FQ.Next();
  for (std::int32_t orden = 0; !FQ.Eof() && Texto(FQ, "CODIGOMENU") == codigo && !Nulo(FQ, "GRUPO"); ++orden) {
    TGrupo& grupo = menu.NuevoGrupo();
    grupo.Datos().OrdGrupo = orden;
    grupo.Datos().Grupo = Texto(FQ, "GRUPO");
    Platos(linea, grupo);
  }
}

void TCargaLineas::Platos(TLineaVenta& linea, TGrupo& grupo) {
  TArticulo* ultimo = nullptr;
  while (!FQ.Eof() && Texto(FQ, "GRUPO") == grupo.Datos().Grupo) {
    if (Entero(FQ, "ESEXTRA") == 0) {
      ultimo = &grupo.NuevoArticulo();
      Plato(grupo, *ultimo);
      FQ.Next();
    } else {
      // An extra before any dish of the menu has no dish to go with.
      Extras(linea, ultimo);
    }
  }
}

void TCargaLineas::Plato(TGrupo& grupo, TArticulo& plato) {
  TDatosArticulo& p = plato.Datos();
  plato.SetGrupoMenu(Reservado() ? nullptr : &grupo);
  p.Articulo = Texto(FQ, "ARTICULO_");
  p.Nombre = Texto(FQ, "CONCEPTO");
  plato.GetMagnitud()->Datos().Magnitud = Texto(FQ, "magnitud_");
  // The dish row keeps the VAT percentage in IVA; iva_ holds the type, 0 when none.
  plato.GetIva()->Datos().Iva = Entero(FQ, "iva_");
  plato.GetIva()->Datos().PorIva = Doble(FQ, "IVA");
  plato.GetSubFamilia()->Datos().SubFamilia = Texto(FQ, "subfamilia_");
  plato.GetFamilia()->Datos().Familia = Texto(FQ, "familia_");
  plato.GetProveedor()->Datos().Proveedor = Texto(FQ, "proveedor_");
  p.PrecioCoste = Doble(FQ, "preciocoste");
  p.Comentario = Texto(FQ, "comentario");
  if (!Reservado()) {
    p.OrdArt = static_cast<std::int16_t>(Entero(FQ, "lordart"));
    p.PosComensal = Entero(FQ, "POSCOMENSAL");
  }
  p.IncPrecio = Doble(FQ, "INCEXTRA");
  p.Factor = Doble(FQ, "FACTORV");
  p.AfectaStock = EsS(FQ, "AFECTA_STOCK");
  const double cantidad = Doble(FQ, "cantidad");
  p.Cantidad = cantidad == 0 ? 1 : (Aparcado() ? std::fabs(cantidad) : cantidad);
  if (Aparcado()) {
    if (Entero(FQ, "ORDENVIADO") != 0) p.OrdenEnviado = true;
    p.ComandaImpresa = EsS(FQ, "ComandaImpresa");
    if (Entero(FQ, "ACTCOM") != 0) p.ActCom = true;
    const std::int32_t numLin = Entero(FQ, "NUM_LIN_COMANDA");
    p.NumLinComanda = numLin == 0 ? -1 : numLin;
    plato.CargarGruposExtra(FAux);
  }
  if (plato.CargarPropiedades(FAux) > 0) Desglose(plato, true);
}

void TCargaLineas::Extras(TLineaVenta& linea, TArticulo* articulo) {
  if (Nulo(FQ, "NUM_LIN_REF")) {
    FQ.Next();
    return;
  }
  const std::int32_t referencia = Entero(FQ, "NUM_LIN_REF");
  while (!FQ.Eof() && !Nulo(FQ, "NUM_LIN_REF") && Entero(FQ, "NUM_LIN_REF") == referencia) {
    if (articulo != nullptr) linea.LeerExtra(FQ, *articulo);
    FQ.Next();
  }
}

void TCargaLineas::Kit(TLineaVenta& linea) {
  const auto probar = [&](std::unique_ptr<TKit> kit, const std::string& codigo) {
    kit->SetArticulo(codigo);
    if (!kit->Existe(FAux)) return false;
    kit->Consultar(FAux);
    linea.SetKit(std::move(kit));
    return true;
  };
  const std::string articulo = Texto(FQ, "ARTICULO_");
  if (probar(std::make_unique<TCombinado>(), Texto(FQ, "COMBINADO_"))) return;
  if (probar(std::make_unique<TPack>(), articulo)) return;
  if (!Reservado()) probar(std::make_unique<TBono>(), articulo);
}

void TCargaLineas::Desglose(TArticulo& articulo, bool esPlato) {
  auto nuevo = std::make_unique<TDesglose>();
  nuevo->Datos().Desglose = Entero(FQ, "DESGLOSE_");
  if (!esPlato) nuevo->Datos().Factor = Doble(FQ, "FACTORV");
  const std::int32_t numLin = Entero(FQ, "NUM_LIN");
  const std::string codigo = Texto(FQ, "ARTICULO_");
  while (!FQ.Eof() && Entero(FQ, "NUM_LIN") == numLin && (!esPlato || Texto(FQ, "ARTICULO_") == codigo)) {
    nuevo->AgregarValor(articulo.GetPropiedades().NuevoValor(Texto(FQ, "PROPIEDAD_"), Texto(FQ, "VALOR_"),
                                                             Texto(FQ, "VALOR_LIN")));
    FQ.Next();
  }
  TConjuntoDesgloses& desgloses = articulo.GetDesgloses();
  const bool conGuardados = Reservado() && !esPlato;
  if (conGuardados) desgloses.Cargar(FAux, false);
  // A stored breakdown with the same value codes, position by position over the
  // new one's values; a position it lacks counts as an empty code.
  const auto iguales = [&](const TDesglose& otro) {
    for (int i = 0; i < nuevo->Valores().GetCount(); ++i) {
      const std::string_view suyo = i < otro.Valores().GetCount() ? Trim(otro.GetValorPropiedad(i).Datos().Valor) : "";
      if (suyo != Trim(nuevo->GetValorPropiedad(i).Datos().Valor)) return false;
    }
    return true;
  };
  bool hallado = false;
  for (int i = 0; i < desgloses.GetCount() && !hallado; ++i)
    if (iguales(desgloses.GetItem(i))) {
      desgloses.GetItem(i).Datos().Seleccionado = true;
      hallado = true;
    }
  if (!hallado) {
    nuevo->Datos().Seleccionado = true;
    if (!conGuardados) {
      nuevo->SetNuevo(false);
      nuevo->SetCargado(true);
    }
    TDesglose& d = desgloses.Agregar(std::move(nuevo));
    if (!conGuardados) d.CargarStock(FAux);
  }
  if (!FQ.Eof()) FQ.Prior();
}

}  // namespace

int TDocumentoTPV::CargarLineasTPV(TIBQuery& query, TTablaTPV tabla) {
  query.Close();
  query.SQL().SetText(kSelect[static_cast<std::size_t>(tabla)]);
  EnlazarClaves(query);
  query.Open();
  int filas = 0;
  if (!query.Eof()) {
    TCargaLineas(*this, query, tabla).Ejecutar();
    filas = query.RecordCount();
  }
  query.Close();
  return filas;
}
