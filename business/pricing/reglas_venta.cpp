#include "business/pricing/reglas_venta.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/almacen.h"
#include "business/catalogue/articulo.h"
#include "business/catalogue/familia.h"
#include "business/catalogue/subfamilia.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/reglas_venta.h"
#include "business/parties/cliente.h"
#include "business/pricing/rapel.h"
#include "business/pricing/tarjeta_fidelizacion.h"
#include "platform/rtl/rounding.h"
#include "platform/rtl/text_helpers.h"

namespace {

// The article code of the line that redeems points; it never accrues.
constexpr const char* kArticuloCanjePuntos = "^FIDE";

// trunc(R(importe) / porAcumulacion) * puntos; nothing when the amount per
// accrual is 0 or less.
std::int32_t Puntos(double importe, double porAcumulacion, std::int32_t puntos) {
  if (!(porAcumulacion > 0)) return 0;
  return static_cast<std::int32_t>(std::trunc(Redondear(importe, 2) / porAcumulacion)) * puntos;
}

// An open rebate row of the customer: what its condition compares.
struct TFilaRapel {
  std::int32_t rapel = 0;
  bool conArticulo = false, conFamilia = false, conSubfamilia = false;  // not NULL
  std::string articulo, familia, subfamilia;
};

// A stored text equals a code as the database compares them: NULL never, and
// trailing blanks do not count.
bool Igual(bool conValor, const std::string& guardado, const std::string& codigo) {
  return conValor && TrimRight(guardado) == TrimRight(codigo);
}

}  // namespace

namespace reglas_venta {

void CalcularPuntos(TDocumento& documento, TIBQuery& query, const TTarjetaFidelizacion& tarjeta) {
  const std::vector<TLineaPuntos> lineas = documento.LineasPuntos();
  if (lineas.empty()) return;
  const TTipoTarjetaFidelizacion& tipo = tarjeta.GetTipoTarjeta();
  TDatosDocumento& d = documento.Datos();
  if (!(Redondear(d.ImporteTotal, 2) >= tipo.Datos().ImpMinVenta)) return;

  const auto cuenta = [](const TLineaPuntos& linea) { return linea.articulo != kArticuloCanjePuntos; };
  if (tipo.Datos().TodosArt) {
    double suma = 0;
    for (const TLineaPuntos& linea : lineas)
      if (cuenta(linea)) suma += linea.importe;
    d.TfideMovPuntos += Puntos(suma, tipo.Datos().ImporteAcum, tipo.Datos().PuntosAcum);
    return;
  }
  for (const TLineaPuntos& linea : lineas) {
    if (!cuenta(linea)) continue;
    const auto regla = tipo.BuscarDetalle(query, linea.articulo, linea.subfamilia, linea.marca, d.Fecha);
    if (regla == nullptr) continue;
    if (regla->Datos().PtosAcum != 0 && regla->Datos().ImpAcum != 0)
      d.TfideMovPuntos += Puntos(linea.importe, regla->Datos().ImpAcum, regla->Datos().PtosAcum);
    else
      d.TfideMovPuntos += Puntos(linea.importe, tipo.Datos().ImporteAcum, tipo.Datos().PuntosAcum);
  }
}

std::string NumeroTarjeta(const TCliente& cliente) { return cliente.GetTarjeta().Datos().Numero; }

bool SumarPuntosTarjeta(TDocumento& documento, const std::string& numero, TIBQuery& query) {
  TTarjetaFidelizacion tarjeta;
  tarjeta.Datos().Numero = numero;
  if (tarjeta.Consultar(query) == 0) return false;
  CalcularPuntos(documento, query, tarjeta);
  return true;
}

void Rapeles(TAlbaranVenta& documento, TIBSQL& sql, bool aplicar) {
  TIBQuery query(sql.Database(), sql.Transaction());
  TIBQuery auxiliar(sql.Database(), sql.Transaction());
  TIBSQL escritura(sql.Database(), sql.Transaction());
  // The customer's open rebates on the date, read once for every line.
  query.SQL().SetText(
      "SELECT RAPEL_, ARTICULO_, FAMILIA_, SUBFAMILIA_ FROM RAPEL WHERE CLIENTE_ = :CLIENTE_ "
      "AND FECHAINI <= :FECHA AND :FECHA <= FECHAFIN AND CERRADO <> 'S' ORDER BY RAPEL_ ASC");
  query.ParamByName("CLIENTE_").SetAsInteger(documento.NumeroCliente());
  query.ParamByName("FECHA").SetAsDate(documento.Datos().Fecha);
  query.Open();
  std::vector<TFilaRapel> abiertos;
  for (; !query.Eof(); query.Next()) {
    TFilaRapel f;
    f.rapel = query.FieldByName("RAPEL_").AsInteger();
    const auto texto = [&](const char* columna, bool& conValor, std::string& valor) {
      const TField& campo = query.FieldByName(columna);
      conValor = !campo.IsNull();
      if (conValor) valor = campo.AsString();
    };
    texto("ARTICULO_", f.conArticulo, f.articulo);
    texto("FAMILIA_", f.conFamilia, f.familia);
    texto("SUBFAMILIA_", f.conSubfamilia, f.subfamilia);
    abiertos.push_back(std::move(f));
  }
  query.Close();

  std::map<std::int32_t, std::unique_ptr<TRapel>> rapeles;  // null: a rebate that did not load
  for (int i = 0; i < documento.Lineas().GetCount(); ++i) {
    TLineaAlmacen& linea = documento.Lineas().GetItem(i);
    // Read only: a line that shares its article keeps sharing it, and one that
    // names no warehouse takes the document's code (a built one, a copy).
    const TArticulo& articulo = std::as_const(linea).GetArticulo();
    if (linea.AlmacenConstruido()) {
      if (linea.GetAlmacen().Datos().Almacen.empty()) linea.GetAlmacen().Copiar(documento.GetAlmacen());
    } else if (linea.CodigoAlmacen().empty()) {
      linea.CodigoAlmacen() = documento.GetAlmacen().Datos().Almacen;
    }
    const std::string& codigoArticulo = articulo.Datos().Articulo;
    const std::string& familia = articulo.GetFamilia()->Datos().Familia;
    const std::string& subfamilia = articulo.GetSubFamilia()->Datos().SubFamilia;
    const TFilaRapel* fila = nullptr;
    for (const TFilaRapel& f : abiertos)
      if (Igual(f.conArticulo, f.articulo, codigoArticulo) || Igual(f.conFamilia, f.familia, familia) ||
          Igual(f.conSubfamilia, f.subfamilia, subfamilia)) {
        fila = &f;
        break;
      }
    if (fila == nullptr) continue;
    const std::int32_t codigo = fila->rapel;
    // A rebate is loaded (its row and brackets; its customer and scopes by code)
    // and its accumulation recomputed once per walk: the
    // measure sums the customer's stored lines, which the walk no longer changes
    // (the stock flag is stored first and the rebate columns are not measured), so
    // every line of the walk would find the same figures.
    auto [entrada, nueva] = rapeles.try_emplace(codigo);
    if (nueva) {
      auto rapel = std::make_unique<TRapel>();
      rapel->Datos().Rapel = codigo;
      if (rapel->ConsultarCodigos(auxiliar) > 0) {
        rapel->CalcularAcumulado(auxiliar);
        entrada->second = std::move(rapel);
      }
    }
    const TRapel* rapel = entrada->second.get();
    TDatosLineaAlmacen& l = linea.Datos();
    l.TPV.Poner(&TDatosTPVLinea::RapelGenerado, aplicar && rapel != nullptr ? rapel->ImporteLinea(linea) : 0);
    l.TPV.Poner(&TDatosTPVLinea::RapelCodigo, aplicar ? codigo : 0);
    linea.GuardarRapel(escritura);
  }
}

}  // namespace reglas_venta
