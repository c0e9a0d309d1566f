// The declared read of a point-of-sale document's lines (a ticket's three
// tables, the point-of-sale invoice's): a row per line, per dish of a set menu
// and per extra, and per property value of each (joined). A line spans its own
// rows, its dishes' and the extras' that follow it: each row either continues
// the line read last (ContinuaLinea) or starts the next (LeerFilaLinea), as one
// walk forwards over the rows would take it; every lookup (VAT, offer, kit,
// properties, breakdown stock, groups of extras) reuses one auxiliary query per
// load. The kits and properties are read once per code: for the whole page
// through its memo (which checked the page's codes before its lines), else for
// the document.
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
#include "business/documents/pagina_documentos.h"
#include "platform/rtl/text_helpers.h"

namespace {

using L = TTablaTPV;

// The statement of each table up to its WHERE, in TTablaTPV's order.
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
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n",
    "SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS NOMVENDEDOR, O.TIPO_ AS "
    "TIPO_OFERTA\n"
    "FROM LINEAFACTURA L \n"
    "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ \n"
    "LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ \n"
    "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ \n"
    "LEFT OUTER JOIN VAL_PROP_LINEAFACTURA V ON (L.SERIE_=V.SERIE_ AND L.FACTURA_=V.FACTURA_ AND L.NUM_LIN=V.NUM_LIN)\n"
    "LEFT OUTER JOIN VENDEDOR EMP ON L.VENDEDOR_=EMP.VENDEDOR_\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n",
    nullptr,  // Temporal: not loaded
    "SELECT DISTINCT L.*, V.*, A.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS NOMVENDEDORLIN, O.TIPO_ AS "
    "TIPO_OFERTA, M.FIJO AS MENUFIJO\n"
    "FROM LINEAVENTA_APARCADO L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN MENU M ON M.MENU_=L.ARTICULO_\n"
    "LEFT OUTER JOIN VENDEDOR EMP ON EMP.VENDEDOR_=L.VENDEDOR_\n"
    "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_\n"
    "LEFT OUTER JOIN VAL_PROP_LINEAVENTA_APARCADO V ON (L.SERIE_=V.SERIE_ AND L.TICKET_=V.TICKET_ AND "
    "L.NUM_LIN=V.NUM_LIN)\n"
    "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_\n",
    "SELECT DISTINCT L.*, V.*, A.*, AGE.ARTICULO_ AS TIENEEXTRAS\n"
    "FROM LINEAVENTA_RESERVADO L LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN "
    "ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN VAL_PROP_LINEAVENTA_RESERVADO V ON "
    "(L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)\n",
};

std::string Texto(TIBCustomStatement& f, const char* columna) { return f.FieldByName(columna).AsString(); }
double Doble(TIBCustomStatement& f, const char* columna) { return f.FieldByName(columna).AsDouble(); }
std::int32_t Entero(TIBCustomStatement& f, const char* columna) { return f.FieldByName(columna).AsInteger(); }
bool Nulo(TIBCustomStatement& f, const char* columna) { return f.FieldByName(columna).IsNull(); }
bool EsS(TIBCustomStatement& f, const char* columna) { return Texto(f, columna) == "S"; }

// Where the read of the line read last stands: the rows it expects next.
enum class TFase : std::uint8_t {
  Propias,       // its own row's property values (same NUM_LIN)
  Menu,          // its set menu, between courses
  Curso,         // a course: dishes, and extras of the last dish
  ValoresPlato,  // the last dish's property values (same NUM_LIN and article)
  ExtrasPlato,   // the last dish's extras (same NUM_LIN_REF)
  Tras,          // past its rows: the next row tells its groups of extras and may start its extras
  Extras,        // its extras (same NUM_LIN_REF)
  Hecha,         // complete: the next row starts a line
};

}  // namespace

// One load's state, kept by the document while its rows are read.
struct TLecturaLineasTPV {
  TLecturaLineasTPV(TIBCustomStatement& fila, TTablaTPV lugar, TPaginaDocumentos* pagina)
      : aux(fila.Database(), fila.Transaction()),
        tabla(lugar),
        memo(pagina),
        propios(pagina == nullptr ? std::make_unique<TArticulosPagina>() : nullptr) {}

  bool Cerrado() const { return tabla == L::Venta || tabla == L::Factura; }
  bool Aparcado() const { return tabla == L::Aparcado; }
  bool Reservado() const { return tabla == L::Reservado; }
  TArticulosPagina& Articulos() { return memo != nullptr ? memo->Articulos() : *propios; }

  TIBQuery aux;
  TTablaTPV tabla;
  TPaginaDocumentos* memo;    // the page's, while a page loads
  std::unique_ptr<TArticulosPagina> propios;  // the document's kits and properties, without a page
  TLineaVenta* linea = nullptr;
  TFase fase = TFase::Hecha;
  bool tras = false;          // the row after the line's rows was seen
  bool tieneExtras = false;   // TIENEEXTRAS of the last row read
  std::int32_t numLin = 0;    // NUM_LIN of the rows whose property values are read
  std::string articulo;       // and their dish's article
  std::unique_ptr<TDesglose> desglose;
  TArticulo* desgloseDe = nullptr;
  bool desglosePlato = false;
  std::string menu;           // CODIGOMENU of the line's set menu
  TGrupo* curso = nullptr;
  std::int32_t orden = 0;     // the next course's position
  TArticulo* plato = nullptr; // the course's last dish
  std::int32_t referencia = 0;  // NUM_LIN_REF of the extras read
};

void TLiberarLecturaLineas::operator()(TLecturaLineasTPV* lectura) const { delete lectura; }

namespace {

using E = TLecturaLineasTPV;

void CargaAutomatica(TLineaVenta& linea, TIBCustomStatement& f) {
  if (Entero(f, "ARTCARGAUTO") > 0) linea.Datos().TPV.Poner(&TDatosTPVLinea::ArtCargAuto, true);
  linea.Datos().TPV.Poner(&TDatosTPVLinea::CodTarifa, Texto(f, "CODTARIFA"));
}

void Columnas(E& e, TDocumentoTPV& documento, TLineaVenta& linea, TIBCustomStatement& f) {
  TDatosLineaVenta& d = linea.Datos();
  TArticulo& a = linea.GetArticulo();
  if (const TField* terminal = f.FindField("ID_TERMINAL_LIN")) d.TPV.Poner(&TDatosTPVLinea::IdTerminalLin, terminal->AsString());
  d.Concepto = Texto(f, "concepto");
  a.Datos().Factor = Doble(f, "FACTORV");
  a.GetIva()->Datos().Iva = Entero(f, "iva_");
  if (e.memo != nullptr)
    e.memo->Consultar(*a.GetIva(), e.aux);
  else
    a.GetIva()->Consultar(e.aux);
  linea.GetVendedor().DatosUsuario().Vendedor = Texto(f, "vendedor_");
  if (!e.Reservado()) linea.GetVendedor().Datos().Nombre = Texto(f, e.Cerrado() ? "NOMVENDEDOR" : "NOMVENDEDORLIN");
  d.Comentario = Texto(f, "comentario");
  d.Dto = Doble(f, "dto");
  d.ImporteDto = Doble(f, "cuantiadto");
  if (e.Aparcado()) {
    const double cantidad = Doble(f, "cantidad");
    d.ImpDto = cantidad != 0 ? d.ImporteDto / cantidad : 0;
  }
  d.Cantidad = Doble(f, "cantidad");
  d.Invitacion = EsS(f, "invitacion");
  d.Precio = Doble(f, "precio");
  if (e.Aparcado()) d.TPV.Poner(&TDatosTPVLinea::PrecioTar, Doble(f, "PRECIO_TAR"));
  d.EnOferta = EsS(f, "enoferta");
  a.Datos().PrecioCoste = Doble(f, "preciocoste");
  d.Base = Doble(f, "base");
  d.Iva = Doble(f, "iva");
  d.ImporteIva = Doble(f, "cuantiaiva");
  d.Hora = f.FieldByName("hora").AsDateTime();
  d.ImporteRecargo = Doble(f, "recargo");
  if (e.Cerrado() && d.Base != 0) d.Recargo = std::fabs(d.ImporteRecargo / d.Base) * 100;
  if (e.Aparcado()) d.TPV.Poner(&TDatosTPVLinea::ComandaImpresa, EsS(f, "ComandaImpresa"));
  d.PorComision = Doble(f, "PORCOMISION");
  if (e.Cerrado()) {
    d.ImporteTotal = d.Cantidad * d.Precio - d.ImporteDto;
    if (!Nulo(f, "CODBARRAS")) d.TPV.Poner(&TDatosTPVLinea::CodBarras, Texto(f, "CODBARRAS"));
  }
  if (!e.Reservado()) d.Cajas = Doble(f, "CAJAS");
  a.Datos().OrdArt = static_cast<std::int16_t>(Entero(f, "LORDART"));
  if (!e.Reservado()) {
    a.Datos().PosComensal = Entero(f, "POSCOMENSAL");
    d.TPV.Poner(&TDatosTPVLinea::EstadoArt, Entero(f, "ESTADO_ART"));
  }
  if (e.Cerrado()) {
    d.TPV.Poner(&TDatosTPVLinea::RapelGenerado, Doble(f, "RAPEL_GENERADO"));
    d.TPV.Poner(&TDatosTPVLinea::RapelCodigo, Entero(f, "RAPEL_CODIGO"));
  }
  if (e.Aparcado() && Entero(f, "ORDENVIADO") != 0) d.TPV.Poner(&TDatosTPVLinea::OrdEnviado, true);
  if (Entero(f, "LIN_ANULADA") != 0) d.TPV.Poner(&TDatosTPVLinea::LinAnulada, true);
  // Only a line already built, this one included, can be the one cancelled.
  if (!Nulo(f, "NUM_LIN_ANULADA")) {
    const std::int32_t anulada = Entero(f, "NUM_LIN_ANULADA");
    if (anulada >= 0 && anulada < d.NumLin) linea.SetLineaAnulada(&documento.GetLinea(anulada));
    if (anulada == d.NumLin) linea.SetLineaAnulada(&linea);
  }
  if (e.Reservado()) CargaAutomatica(linea, f);
  if (!e.Reservado()) d.TPV.Poner(&TDatosTPVLinea::UdsComanda, Doble(f, "UDS_COMANDA"));
  if (e.Cerrado()) d.TPV.Poner(&TDatosTPVLinea::TfidePuntosCanjeados, Entero(f, "tfide_puntos_canjeados"));
  // An invoice's line names the ticket line it came from.
  if (e.tabla == L::Factura) {
    const bool deTicket = !Nulo(f, "SERIE_TICKET") && !Nulo(f, "NUM_TICKET");
    d.TPV.Poner(&TDatosTPVLinea::SerieTicket, deTicket ? Entero(f, "SERIE_TICKET") : 0);
    d.TPV.Poner(&TDatosTPVLinea::NumTicket, deTicket ? Entero(f, "NUM_TICKET") : 0);
    d.TPV.Poner(&TDatosTPVLinea::RefTicket, deTicket);
  }
  if (e.Aparcado()) {
    CargaAutomatica(linea, f);
    if (Entero(f, "ACTCOM") != 0) d.TPV.Poner(&TDatosTPVLinea::ActCom, true);
  }
}

void Oferta(E& e, TLineaVenta& linea, TIBCustomStatement& f) {
  linea.SetOferta(nullptr);
  if (Nulo(f, "oferta_") || Nulo(f, "TIPO_OFERTA")) return;
  // A kind other than 1, 2 or 3 gives the line no offer.
  linea.SetOferta(CargarOfertaLinea(Entero(f, "TIPO_OFERTA"), Entero(f, "oferta_"), e.aux));
}

// The line's kit: the combination COMBINADO_ names, else its article's pack,
// else (but on a reserved ticket) its article's voucher.
void Kit(E& e, TLineaVenta& linea, TIBCustomStatement& f) {
  TArticulosPagina& kits = e.Articulos();
  const std::string articulo = Texto(f, "ARTICULO_");
  std::unique_ptr<TKit> kit = kits.Combinado(Texto(f, "COMBINADO_"), e.aux);
  if (!kit) kit = kits.Pack(articulo, e.aux);
  if (!kit && !e.Reservado()) kit = kits.Bono(articulo, e.aux);
  if (kit) linea.SetKit(std::move(kit));
}

void ValorDesglose(E& e, TIBCustomStatement& f) {
  e.desglose->AgregarValor(
      e.desgloseDe->GetPropiedades().NuevoValor(Texto(f, "PROPIEDAD_"), Texto(f, "VALOR_"), Texto(f, "VALOR_LIN")));
}

// The breakdown of `articulo` from the property values of this row and of the
// rows that share its NUM_LIN (and, for a dish, its article).
void EmpezarDesglose(E& e, TArticulo& articulo, TIBCustomStatement& f, bool esPlato) {
  e.desglose = std::make_unique<TDesglose>();
  e.desglose->Datos().Desglose = Entero(f, "DESGLOSE_");
  if (!esPlato) e.desglose->Datos().Factor = Doble(f, "FACTORV");
  e.desgloseDe = &articulo;
  e.desglosePlato = esPlato;
  e.numLin = Entero(f, "NUM_LIN");
  e.articulo = Texto(f, "ARTICULO_");
  ValorDesglose(e, f);
}

// The breakdown read selects the stored one of the same value codes (position
// by position over its values; a position a stored one lacks counts as an
// empty code), else joins the article's as selected.
void TerminarDesglose(E& e) {
  if (!e.desglose) return;
  std::unique_ptr<TDesglose> nuevo = std::move(e.desglose);
  TConjuntoDesgloses& desgloses = e.desgloseDe->GetDesgloses();
  const bool conGuardados = e.Reservado() && !e.desglosePlato;
  if (conGuardados) desgloses.Cargar(e.aux, false);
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
    // A page reads its lines' stock once they are all read.
    if (!conGuardados) {
      if (e.memo != nullptr)
        e.memo->DesglosesConStock().push_back(&d);
      else
        d.CargarStock(e.aux);
    }
  }
}

void Menu(E& e, TLineaVenta& linea, TIBCustomStatement& f) {
  auto nuevo = std::make_unique<TMenuTPV>();
  TMenuTPV& menu = *nuevo;
  linea.SetMenu(std::move(nuevo));
  e.menu = Texto(f, "CODIGOMENU");
  menu.SetArticulo(e.menu);
  menu.SetNombre(Texto(f, "CONCEPTO"));
  menu.SetPrecio(Doble(f, "PRECIO"));
  if (e.Aparcado()) menu.Datos().Fijo = Entero(f, "MENUFIJO") != 0;
  e.curso = nullptr;
  e.orden = 0;
  e.fase = TFase::Menu;
}

void Curso(E& e, const std::string& nombre) {
  e.curso = &e.linea->GetMenu()->NuevoGrupo();
  e.curso->Datos().OrdGrupo = e.orden++;
  e.curso->Datos().Grupo = nombre;
  e.plato = nullptr;
  e.fase = TFase::Curso;
}

void Plato(E& e, TIBCustomStatement& f) {
  TArticulo& plato = e.curso->NuevoArticulo();
  e.plato = &plato;
  e.fase = TFase::Curso;
  TDatosArticulo& p = plato.Datos();
  plato.SetGrupoMenu(e.Reservado() ? nullptr : e.curso);
  p.Articulo = Texto(f, "ARTICULO_");
  p.Nombre = Texto(f, "CONCEPTO");
  plato.GetMagnitud()->Datos().Magnitud = Texto(f, "magnitud_");
  // The dish row keeps the VAT percentage in IVA; iva_ holds the type, 0 when none.
  plato.GetIva()->Datos().Iva = Entero(f, "iva_");
  plato.GetIva()->Datos().PorIva = Doble(f, "IVA");
  plato.GetSubFamilia()->Datos().SubFamilia = Texto(f, "subfamilia_");
  plato.GetFamilia()->Datos().Familia = Texto(f, "familia_");
  plato.GetProveedor()->Datos().Proveedor = Texto(f, "proveedor_");
  p.PrecioCoste = Doble(f, "preciocoste");
  p.Comentario = Texto(f, "comentario");
  if (!e.Reservado()) {
    p.OrdArt = static_cast<std::int16_t>(Entero(f, "lordart"));
    p.PosComensal = Entero(f, "POSCOMENSAL");
  }
  p.IncPrecio = Doble(f, "INCEXTRA");
  p.Factor = Doble(f, "FACTORV");
  p.AfectaStock = EsS(f, "AFECTA_STOCK");
  const double cantidad = Doble(f, "cantidad");
  p.Cantidad = cantidad == 0 ? 1 : (e.Aparcado() ? std::fabs(cantidad) : cantidad);
  if (e.Aparcado()) {
    if (Entero(f, "ORDENVIADO") != 0) p.OrdenEnviado = true;
    p.ComandaImpresa = EsS(f, "ComandaImpresa");
    if (Entero(f, "ACTCOM") != 0) p.ActCom = true;
    const std::int32_t numLin = Entero(f, "NUM_LIN_COMANDA");
    p.NumLinComanda = numLin == 0 ? -1 : numLin;
    plato.CargarGruposExtra(e.aux);
  }
  if (e.Articulos().CargarPropiedades(plato, e.aux) > 0) {
    EmpezarDesglose(e, plato, f, true);
    e.fase = TFase::ValoresPlato;
  }
}

// NUM_LIN_REF of an extras row that continues the extras read.
bool DeLaReferencia(E& e, TIBCustomStatement& f) {
  return !Nulo(f, "NUM_LIN_REF") && Entero(f, "NUM_LIN_REF") == e.referencia;
}

void Extra(E& e, TIBCustomStatement& f, TArticulo* articulo) {
  if (articulo != nullptr) e.linea->LeerExtra(f, *articulo);
}

void ImporteExtras(E& e) {
  TArticulo& a = e.linea->GetArticulo();
  a.Datos().ImporteExtras = a.SumaIncrementosExtras();
}

// Takes row `f` from where the read of the last line stands, as far as the
// line's rows go: true when the row is the line's. With `aplicar`, does what
// the row does to the line (a row that starts the next line still completes
// this one: its pending breakdown, its groups of extras); without it, only
// tells.
bool Paso(E& e, TIBCustomStatement& f, bool aplicar) {
  TFase fase = e.fase;
  std::string curso = e.curso != nullptr ? e.curso->Datos().Grupo : std::string();
  for (;;) {
    switch (fase) {
      case TFase::Propias:
        if (Entero(f, "NUM_LIN") == e.numLin) {
          if (aplicar) ValorDesglose(e, f);
          return true;
        }
        if (aplicar) TerminarDesglose(e);
        fase = TFase::Tras;
        break;
      case TFase::ValoresPlato:
        if (Entero(f, "NUM_LIN") == e.numLin && Texto(f, "ARTICULO_") == e.articulo) {
          if (aplicar) ValorDesglose(e, f);
          return true;
        }
        if (aplicar) TerminarDesglose(e);
        fase = TFase::Curso;
        break;
      case TFase::ExtrasPlato:
        if (DeLaReferencia(e, f)) {
          if (aplicar) Extra(e, f, e.plato);
          return true;
        }
        fase = TFase::Curso;
        break;
      case TFase::Curso:
        if (Texto(f, "GRUPO") == curso) {
          if (!aplicar) return true;
          if (Entero(f, "ESEXTRA") == 0) {
            Plato(e, f);
          } else if (Nulo(f, "NUM_LIN_REF")) {
            e.fase = TFase::Curso;  // an extra of no dish: passed over
          } else {
            // An extra before any dish of the course has no dish to go with.
            e.fase = TFase::ExtrasPlato;
            e.referencia = Entero(f, "NUM_LIN_REF");
            Extra(e, f, e.plato);
          }
          return true;
        }
        fase = TFase::Menu;
        break;
      case TFase::Menu:
        if (Texto(f, "CODIGOMENU") == e.menu && !Nulo(f, "GRUPO")) {
          curso = Texto(f, "GRUPO");
          if (aplicar) Curso(e, curso);
          fase = TFase::Curso;
          break;
        }
        fase = TFase::Tras;
        break;
      case TFase::Tras:
        // The first row after the line's rows tells whether its article offers
        // groups of extras; an extras row there starts the line's extras.
        if (aplicar) {
          e.tras = true;
          if (!Nulo(f, "TIENEEXTRAS")) e.linea->GetArticulo().CargarGruposExtra(e.aux);
        }
        if (Entero(f, "ESEXTRA") != 0) {
          if (!Nulo(f, "NUM_LIN_REF")) {
            if (aplicar) {
              e.fase = TFase::Extras;
              e.referencia = Entero(f, "NUM_LIN_REF");
              Extra(e, f, &e.linea->GetArticulo());
              ImporteExtras(e);
            }
            return true;
          }
          // An extra without the row it belongs to starts a line of its own.
          if (aplicar) ImporteExtras(e);
        }
        if (aplicar) e.fase = TFase::Hecha;
        return false;
      case TFase::Extras:
        if (DeLaReferencia(e, f)) {
          if (aplicar) {
            Extra(e, f, &e.linea->GetArticulo());
            ImporteExtras(e);
          }
          return true;
        }
        if (aplicar) e.fase = TFase::Hecha;
        return false;
      case TFase::Hecha:
        return false;
    }
  }
}

// The line of its own row `f`.
void Empezar(E& e, TDocumentoTPV& documento, TLineaVenta& linea, TIBCustomStatement& f) {
  linea.SetDocumento(&documento);
  linea.Datos().NumLin = documento.GetCount();
  e.linea = &linea;
  e.tras = false;
  e.desglose.reset();
  e.curso = nullptr;
  e.plato = nullptr;
  TArticulo& articulo = linea.GetArticulo();
  articulo.LeerDeDataSet(f);
  Columnas(e, documento, linea, f);
  if (!e.Reservado()) Oferta(e, linea, f);
  if (e.Cerrado()) CargaAutomatica(linea, f);
  const std::string menu = Texto(f, "CODIGOMENU");
  const bool conMenu = !menu.empty() && menu != "0";
  if (conMenu)
    Menu(e, linea, f);
  else
    Kit(e, linea, f);
  e.fase = conMenu ? TFase::Menu : TFase::Tras;
  if (e.Articulos().CargarPropiedades(articulo, e.aux) == 0) return;
  EmpezarDesglose(e, articulo, f, false);
  // A set menu's rows are its dishes': its breakdown is its own row's.
  if (conMenu)
    TerminarDesglose(e);
  else
    e.fase = TFase::Propias;
}

}  // namespace

const char* TDocumentoTPV::SelectLineas(TTablaTPV tabla) {
  const char* select = kSelect[static_cast<std::size_t>(tabla)];
  if (select == nullptr) throw std::logic_error("TDocumentoTPV: no read of the lines of that table");
  return select;
}

void TDocumentoTPV::LeerFilaLinea(TDocumentoTPV* documento, TLineaVenta& linea, TIBCustomStatement& fila,
                                  bool primera, TTablaTPV tabla) {
  if (documento == nullptr) throw std::logic_error("TDocumentoTPV: lines read without their document");
  auto& e = documento->FLecturaLineas;
  if (primera) {
    // The first line of a read starts its state; a later one completes the line before.
    if (!e || documento->GetCount() == 0)
      e.reset(new TLecturaLineasTPV(fila, tabla, documento->FPagina));
    else
      Paso(*e, fila, true);
    Empezar(*e, *documento, linea, fila);
  } else {
    Paso(*e, fila, true);
  }
  e->tieneExtras = !Nulo(fila, "TIENEEXTRAS");
}

bool TDocumentoTPV::ContinuaLinea(TDocumentoTPV* documento, TIBCustomStatement& fila) {
  return documento != nullptr && documento->FLecturaLineas && Paso(*documento->FLecturaLineas, fila, false);
}

bool TDocumentoTPV::TerminarLineas(TDocumentoTPV& documento) {
  auto& e = documento.FLecturaLineas;
  if (!e) return false;
  // The rows ended: the pending breakdown, and the groups of extras the last
  // row tells of when no row came after the line's.
  TerminarDesglose(*e);
  if (!e->tras && e->linea != nullptr && e->tieneExtras) e->linea->GetArticulo().CargarGruposExtra(e->aux);
  e.reset();
  return false;
}

int TDocumentoTPV::CargarLineas(TIBQuery& query) {
  // A header read in part reads no lines; a line that fails marks the document
  // read in part, what was read staying.
  if (!GetErrorLectura().empty()) return 0;
  try {
    return TDocumentoVenta::CargarLineas(query);
  } catch (const std::exception& e) {
    FLecturaLineas.reset();
    MarcarErrorLectura(TextoLectura() + e.what());
    return 0;
  }
}
