// The lines of a stored count or transfer, read as the declaration says
// (LineasDeclaradas): the outgoing rows make the lines, the incoming rows
// complete the line of their NUM_LIN. Each side is one statement joined with the
// article, its VAT types and unit, and the line's property values with their
// breakdown; a line with values comes as one row per value, in property order. A
// repeated column name reads the first column of that name, so the line's own
// columns win over the joined ones.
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
#include "platform/db/ibx.h"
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
         "L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=D.ARTICULO_)\n";
}

// While the lines load: what the articles' reads share and the line whose rows
// are being read, with the breakdown they describe.
struct TParteInventario::TLecturaLineas {
  TLecturaLineas(TIBDatabase* db, TIBTransaction* tr) : auxiliar(db, tr) {}
  TIBQuery auxiliar;
  TLineaTransferencia* linea = nullptr;
  std::unique_ptr<TDesglose> desglose;
  bool entrada = false;
};

namespace {

int NumLin(TIBCustomStatement& fila) { return fila.FieldByName("NUM_LIN").AsInteger(); }

double Doble(TIBCustomStatement& fila, const char* columna) { return fila.FieldByName(columna).AsDouble(); }
std::string Texto(TIBCustomStatement& fila, const char* columna) { return fila.FieldByName(columna).AsString(); }

// The outgoing row's values of the line and its article.
void LeerSalida(TLineaTransferencia& linea, TIBCustomStatement& fila) {
  TDatosLineaTransferencia& d = linea.Datos();
  TArticulo& a = linea.GetArticulo();
  d.NumLin = NumLin(fila);
  a.Datos().Articulo = Texto(fila, "ARTICULO_");
  d.Concepto = Texto(fila, "CONCEPTO");
  a.GetMagnitud()->Datos().Magnitud = Texto(fila, "MAGNITUD_");
  TDatosIva& iva = a.GetIva()->Datos();
  iva.Iva = fila.FieldByName("IVA_").AsInteger();
  iva.PorIva = Doble(fila, "IVA");
  iva.PorRec = Doble(fila, "RECARGO");
  a.GetSubFamilia()->Datos().SubFamilia = Texto(fila, "SUBFAMILIA_");
  a.GetFamilia()->Datos().Familia = Texto(fila, "FAMILIA_");
  a.GetProveedor()->Datos().Proveedor = Texto(fila, "PROVEEDOR_");
  a.Datos().Factor = Doble(fila, "factorv");
  a.Datos().FactorCompra = Doble(fila, "factorcompra");
  // What booking the loaded line needs of its article: whether it moves stock
  // and its stock formula.
  if (TField* f = fila.FindField("AFECTA_STOCK")) a.Datos().AfectaStock = f->AsString() == "S";
  if (TField* f = fila.FindField("FORMULASTOCK")) a.Datos().FormulaStock = f->AsString();
  linea.GetVendedor().DatosUsuario().Vendedor = "0";
  linea.CodigoAlmacenOrigen() = Texto(fila, "ALMACEN_");
  d.Comentario = Texto(fila, "COMENTARIO");
  d.Dto = Doble(fila, "DTO");
  d.ImporteDto = Doble(fila, "IMPORTEDTO");
  d.StockInicial = Doble(fila, "CANTIDAD");
  d.Precio = Doble(fila, "PRECIO");
  d.Coste = a.Datos().PrecioCoste = Doble(fila, "PRECIOCOSTE");
  d.Base = Doble(fila, "BASE");
  d.Iva = Doble(fila, "IVA");
  d.ImporteIva = Doble(fila, "IMPORTEIVA");
  d.Hora = fila.FieldByName("HORA").AsDateTime();
  d.Recargo = Doble(fila, "RECARGO");
  d.ImporteRecargo = Doble(fila, "IMPORTERECARGO");
  d.ImporteTotal = Doble(fila, "IMPORTETOTAL");
}

// The article of the line as a pack, when it is one; the line owns it.
void CargarPack(TLineaTransferencia& linea, TIBQuery& auxiliar) {
  auto pack = std::make_unique<TPack>();
  pack->SetArticulo(linea.GetArticulo().Datos().Articulo);
  if (!pack->Existe(auxiliar)) return;
  pack->Consultar(auxiliar);
  linea.SetKit(std::move(pack));
}

// The breakdown the line's rows describe, from its first row, when its article
// has properties and the row names a breakdown or a value; its values are added
// row by row.
std::unique_ptr<TDesglose> DesgloseDeFila(const TArticulo& articulo, TIBCustomStatement& fila,
                                          const char* factorVenta, const char* factorCompra) {
  if (articulo.GetPropiedades().GetCount() == 0) return nullptr;
  const TField& numero = fila.FieldByName("DESGLOSE_");
  if ((numero.IsNull() || numero.AsInteger() <= 0) && Trim(Texto(fila, "PROPIEDAD_")).empty()) return nullptr;
  auto nuevo = std::make_unique<TDesglose>();
  TDatosDesglose& d = nuevo->Datos();
  d.Desglose = numero.AsInteger();
  if (factorVenta != nullptr) d.Factor = Doble(fila, factorVenta);
  d.FactorCompra = Doble(fila, factorCompra);
  return nuevo;
}

}  // namespace

TParteInventario::~TParteInventario() = default;

void TParteInventario::LeerFilaLinea(TLado lado, TLineaTransferencia& item, TIBCustomStatement& fila, bool primera) {
  const bool entrada = lado == TLado::Compra;
  if (primera) {
    // A load's first line starts afresh (a load that failed half-way leaves nothing behind).
    if (!entrada && FLineas.GetCount() == 0) FLectura.reset();
    TerminarLinea();
    if (!FLectura) FLectura = std::make_shared<TLecturaLineas>(fila.Database(), fila.Transaction());
    TIBQuery& auxiliar = FLectura->auxiliar;
    // An incoming row completes the line of its number, which raises when none has it.
    TLineaTransferencia& linea = entrada ? LineaDeNumero(NumLin(fila)) : item;
    TArticulo& articulo = linea.GetArticulo();
    if (entrada) {
      linea.CodigoAlmacenDestino() = Texto(fila, "ALMACEN_");
      linea.Datos().Cantidad = Doble(fila, "CANTIDAD");
      articulo.Datos().FactorCompra = Doble(fila, "factorc");
      articulo.CargarPropiedades(auxiliar);
      FLectura->desglose = DesgloseDeFila(articulo, fila, nullptr, "FACTORC");
    } else {
      EnlazarLinea(linea);
      if (TSubFamilia* s = articulo.GetSubFamilia();
          s != nullptr && articulo.GetFamilia() != nullptr && s->GetFamilia() == nullptr)
        s->SetFamilia(articulo.GetFamilia());
      LeerSalida(linea, fila);
      CargarPack(linea, auxiliar);
      articulo.CargarPropiedades(auxiliar);
      FLectura->desglose = DesgloseDeFila(articulo, fila, "FACTORV", "FACTOR_DESG_C");
    }
    FLectura->linea = &linea;
    FLectura->entrada = entrada;
  }
  // Value rows of an article that has lost its properties still belong to this line.
  if (FLectura->desglose)
    FLectura->desglose->AgregarValor(FLectura->linea->GetArticulo().GetPropiedades().NuevoValor(
        Texto(fila, "PROPIEDAD_"), Texto(fila, "VALOR_"), Texto(fila, "VALOR_LIN")));
}

void TParteInventario::TerminarLinea() {
  if (!FLectura || FLectura->linea == nullptr) return;
  TLineaTransferencia& linea = *FLectura->linea;
  FLectura->linea = nullptr;
  // The first of the article's breakdowns with the same values, else this one, with its stock rows.
  if (FLectura->desglose)
    linea.GetArticulo().GetDesgloses().SeleccionarLeido(std::move(FLectura->desglose),
                                                        TCompararValores::CodigosDelBuscado, FLectura->auxiliar);
  if (FLectura->entrada) linea.CalcularImportes();
}

bool TParteInventario::TerminarLineas(TLado lado) {
  TerminarLinea();
  if (lado == TLado::Compra) FLectura.reset();
  return false;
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
