// The lines of a stored count or transfer, rebuilt from their two rows: the
// outgoing rows make the lines, the incoming rows complete the line of their
// NUM_LIN. Each side is one query joined with the article, its VAT types and unit,
// and the line's property values with their breakdown; a line with values comes as
// one row per value, in property order. A repeated column name reads the first
// column of that name, so the line's own columns win over the joined ones.
#include <memory>
#include <stdexcept>
#include <string>

#include "business/catalogue/desglose.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/iva.h"
#include "business/catalogue/magnitud.h"
#include "business/catalogue/pack.h"
#include "business/catalogue/subfamilia.h"
#include "business/catalogue/almacen.h"
#include "business/documents/parte_inventario.h"
#include "business/parties/proveedor.h"
#include "business/users/vendedor.h"
#include "platform/rtl/text_helpers.h"

std::string TParteInventario::SqlLineas(TLado lado) {
  const bool salida = lado == TLado::Venta;
  return std::string(
             "SELECT L.*, A.*,I.*,IC.*,IVT.*,ICT.*,M.*,V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS FACTOR_DESG_C\n") +
         (salida ? "FROM LINEASALIDA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n"
                 : "FROM LINEAENTRADA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_\n") +
         "LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ \n"
         "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ \n"
         "LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ \n"
         "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ \n"
         "LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ LEFT OUTER JOIN " +
         (salida ? "VAL_PROP_LIN_SAL" : "VAL_PROP_LIN_ENT") +
         " V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND "
         "L.ARTICULO_=V.ARTICULO_)\n"
         "LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND "
         "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)\n"
         "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ \n"
         "ORDER BY L.NUM_LIN ASC, V.PROPIEDAD_ ASC;";
}

namespace {

int NumLin(TIBQuery& query) { return query.FieldByName("NUM_LIN").AsInteger(); }

// Past the rows of line `numLin`: the cursor ends on the next line's first row.
void PasarLinea(TIBQuery& query, int numLin) {
  while (!query.Eof() && NumLin(query) == numLin) query.Next();
}

double Doble(TIBQuery& query, const char* columna) { return query.FieldByName(columna).AsDouble(); }
std::string Texto(TIBQuery& query, const char* columna) { return query.FieldByName(columna).AsString(); }

// The outgoing row's values of the line and its article.
void LeerSalida(TLineaTransferencia& linea, TIBQuery& query) {
  TDatosLineaTransferencia& d = linea.Datos();
  TArticulo& a = linea.GetArticulo();
  d.NumLin = NumLin(query);
  a.Datos().Articulo = Texto(query, "ARTICULO_");
  d.Concepto = Texto(query, "CONCEPTO");
  a.GetMagnitud()->Datos().Magnitud = Texto(query, "MAGNITUD_");
  TDatosIva& iva = a.GetIva()->Datos();
  iva.Iva = query.FieldByName("IVA_").AsInteger();
  iva.PorIva = Doble(query, "IVA");
  iva.PorRec = Doble(query, "RECARGO");
  a.GetSubFamilia()->Datos().SubFamilia = Texto(query, "SUBFAMILIA_");
  a.GetFamilia()->Datos().Familia = Texto(query, "FAMILIA_");
  a.GetProveedor()->Datos().Proveedor = Texto(query, "PROVEEDOR_");
  a.Datos().Factor = Doble(query, "factorv");
  a.Datos().FactorCompra = Doble(query, "factorcompra");
  // What booking the loaded line needs of its article: whether it moves stock
  // and its stock formula.
  if (TField* f = query.FindField("AFECTA_STOCK")) a.Datos().AfectaStock = f->AsString() == "S";
  if (TField* f = query.FindField("FORMULASTOCK")) a.Datos().FormulaStock = f->AsString();
  linea.GetVendedor().DatosUsuario().Vendedor = "0";
  linea.CodigoAlmacenOrigen() = Texto(query, "ALMACEN_");
  d.Comentario = Texto(query, "COMENTARIO");
  d.Dto = Doble(query, "DTO");
  d.ImporteDto = Doble(query, "IMPORTEDTO");
  d.StockInicial = Doble(query, "CANTIDAD");
  d.Precio = Doble(query, "PRECIO");
  d.Coste = a.Datos().PrecioCoste = Doble(query, "PRECIOCOSTE");
  d.Base = Doble(query, "BASE");
  d.Iva = Doble(query, "IVA");
  d.ImporteIva = Doble(query, "IMPORTEIVA");
  d.Hora = query.FieldByName("HORA").AsDateTime();
  d.Recargo = Doble(query, "RECARGO");
  d.ImporteRecargo = Doble(query, "IMPORTERECARGO");
  d.ImporteTotal = Doble(query, "IMPORTETOTAL");
}

// The article of the line as a pack, when it is one; the line owns it.
void CargarPack(TLineaTransferencia& linea, TIBQuery& auxiliar) {
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
  if (!pack->Existe(auxiliar)) return;
  pack->Consultar(auxiliar);
  linea.SetKit(std::move(pack));
}

bool TieneDesglose(const TArticulo& articulo, TIBQuery& query) {
  if (articulo.GetPropiedades().GetCount() == 0) return false;
  const TField& numero = query.FieldByName("DESGLOSE_");
  return (!numero.IsNull() && numero.AsInteger() > 0) || !Trim(Texto(query, "PROPIEDAD_")).empty();
}

// Reads the breakdown of the line's rows from the current one on (the cursor ends
// on the next line's first row) and selects it on the line's article: the first of
// the article's breakdowns with the same values, else this one, with its stock rows.
void LeerDesglose(TLineaTransferencia& linea, TIBQuery& query, TIBQuery& auxiliar, const char* factorVenta,
                  const char* factorCompra) {
  TArticulo& articulo = linea.GetArticulo();
  const int numLin = linea.Datos().NumLin;
  auto nuevo = std::make_unique<TDesglose>();
  TDatosDesglose& d = nuevo->Datos();
  d.Desglose = query.FieldByName("DESGLOSE_").AsInteger();
  if (factorVenta != nullptr) d.Factor = Doble(query, factorVenta);
  d.FactorCompra = Doble(query, factorCompra);
  for (; !query.Eof() && NumLin(query) == numLin; query.Next())
    nuevo->AgregarValor(articulo.GetPropiedades().NuevoValor(Texto(query, "PROPIEDAD_"), Texto(query, "VALOR_"),
                                                             Texto(query, "VALOR_LIN")));
  articulo.GetDesgloses().SeleccionarLeido(std::move(nuevo), TCompararValores::CodigosDelBuscado, auxiliar);
}

}  // namespace

int TParteInventario::CargarLineas(TIBQuery& query) {
  LimpiarLineas();
  const TDeclaracionDocumento& declaracion = Declarada("CargarLineas");
  const auto abrir = [&](TLado lado) {
    query.Close();
    query.SQL().SetText(SqlLineas(lado));
    declaracion.Enlazar(*this, query);
    query.Open();
  };

  abrir(TLado::Venta);
  if (!query.Eof()) {
    TIBQuery auxiliar(query.Database(), query.Transaction());
    while (!query.Eof()) {
      TLineaTransferencia& linea = FLineas.Agregar(std::make_unique<TLineaTransferencia>());
      EnlazarLinea(linea);
      TArticulo& articulo = linea.GetArticulo();
      if (TSubFamilia* s = articulo.GetSubFamilia(); s != nullptr && articulo.GetFamilia() != nullptr && s->GetFamilia() == nullptr)
        s->SetFamilia(articulo.GetFamilia());
      LeerSalida(linea, query);
      CargarPack(linea, auxiliar);
      articulo.CargarPropiedades(auxiliar);
      if (TieneDesglose(articulo, query)) LeerDesglose(linea, query, auxiliar, "FACTORV", "FACTOR_DESG_C");
      // Value rows of an article that has lost its properties still belong to this line.
      PasarLinea(query, linea.Datos().NumLin);
    }
  }
  query.Close();

  abrir(TLado::Compra);
  int filas = 0;
  if (!query.Eof()) {
    TIBQuery auxiliar(query.Database(), query.Transaction());
    while (!query.Eof()) {
      const int numLin = NumLin(query);
      TLineaTransferencia& linea = LineaDeNumero(numLin);
      TArticulo& articulo = linea.GetArticulo();
      linea.CodigoAlmacenDestino() = Texto(query, "ALMACEN_");
      linea.Datos().Cantidad = Doble(query, "CANTIDAD");
      articulo.Datos().FactorCompra = Doble(query, "factorc");
      articulo.CargarPropiedades(auxiliar);
      if (TieneDesglose(articulo, query)) LeerDesglose(linea, query, auxiliar, nullptr, "FACTORC");
      PasarLinea(query, numLin);
      linea.CalcularImportes();
    }
    filas = query.RecordCount();
  }
  query.Close();
  return filas;
}

TLineaTransferencia& TParteInventario::LineaDeNumero(int numLin) {
  // Lines are stored 0…n-1: the line at that position, unless the rows have a gap.
  if (numLin >= 0 && numLin < FLineas.GetCount() && FLineas.GetItem(numLin).Datos().NumLin == numLin)
    return FLineas.GetItem(numLin);
  for (int i = 0; i < FLineas.GetCount(); ++i)
    if (FLineas.GetItem(i).Datos().NumLin == numLin) return FLineas.GetItem(i);
  throw std::runtime_error("El parte " + ZeroFill(std::to_string(GetSerie().Datos().Serie), 4) + "/" +
                           ZeroFill(std::to_string(Datos().Numero), 7) + " tiene una línea de entrada (" +
                           std::to_string(numLin) + ") sin línea de salida");
}
