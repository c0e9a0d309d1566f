/*
 * Reads, writes and numbers VAT types. The three readers for joined rows all go through
 * LeerColumnas and differ just in column names and in whether the code column must be there. Codes
 * arrive as integers from rows and as text from cursor moves, where an empty text counts as 0.
 */
#include "business/catalogue/iva.h"

#include <stdexcept>

#include "platform/rtl/number_text.h"

const TRegistro<TIva>& TIva::Declaracion() {
  using D = TDatosIva;
  static const auto d = TRegistro<TIva>({.nombre = "Tipo de Iva", .codigoEntidad = "TIVA"}, "IVA")
                            .ClaveEntera("IVA_", &D::Iva)
                            .Doble("IVA", &D::PorIva).Opcional()
                            .Doble("REC", &D::PorRec).Opcional();
  return d;
}

TIva::TIva() { Datos().Iva = -1; }

void TIva::LeerColumnas(TIBCustomStatement& dataset, const char* codigo, const char* iva, const char* rec,
                        bool codigoRequerido) {
  // FieldByName raises when the column is missing, while FindField gives null and leaves the
  // current value in place.
  if (TField* f = codigoRequerido ? &dataset.FieldByName(codigo) : dataset.FindField(codigo))
    Datos().Iva = f->AsInteger();
  if (TField* f = dataset.FindField(iva)) Datos().PorIva = f->AsDouble();
  if (TField* f = dataset.FindField(rec)) Datos().PorRec = f->AsDouble();
  MarcarCargado();
}

void TIva::LeerIvaCompra(TIBCustomStatement& dataset) { LeerColumnas(dataset, "IVACOMPRA_", "IVA1", "REC1", true); }

void TIva::LeerIvaCompraTasa(TIBCustomStatement& dataset) {
  LeerColumnas(dataset, "IVACOMPRA_TASA_", "IVA2", "REC2", false);
}

void TIva::LeerIvaVentaTasa(TIBCustomStatement& dataset) {
  LeerColumnas(dataset, "IVAVENTA_TASA_", "IVA3", "REC3", false);
}

int TIva::Modificar(TIBSQL& sql) {
  const int filas = TObjetoGestion::Modificar(sql);
  SetCargado(false);
  return filas;
}

int TIva::Eliminar(TIBSQL& sql) {
  const int filas = TObjetoGestion::Eliminar(sql);
  SetCargado(true);
  return filas;
}

TVariant TIva::NuevoCodigo(TIBQuery& query) {
  query.Close();
  query.SQL().SetText("SELECT iva_ FROM iva WHERE iva_>0 ORDER BY iva_ ASC;");
  query.Open();
  std::int32_t codigo = 1;
  // The ascending order lets the first mismatch reveal the gap: stored codes 1, 2 and 4 give 3.
  // With 1 to 99 all taken, codigo reaches 100, the loop ends and the call raises.
  for (; !query.Eof() && codigo <= kCodigoMaximo; query.Next()) {
    if (query.Fields(0).AsInteger() != codigo) break;
    ++codigo;
  }
  query.Close();
  if (codigo > kCodigoMaximo) throw std::runtime_error("No quedan códigos libres de tipos de IVA");
  return TVariant(codigo);
}

std::string TIva::GetDescripcion() const { return FormatFloat("#0.##%", Datos().PorIva); }

void TIva::TomarClaveCursor(const TVariant& clave) {
  const std::string texto = clave.AsString();
  Datos().Iva = texto.empty() ? 0 : StrToInt(texto);
}
