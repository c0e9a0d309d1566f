/*
 * Manages a device's code and description together with the articles it owns. Clearing, loading
 * and copying each empty the article list, which the caller then has to fill again. BuscarPor only
 * turns a code or a name into a stored key; the description needs a Consultar afterwards.
 */
#include "business/catalogue/dispositivo_salida.h"

#include "business/catalogue/articulo_con_objetos.h"

TDispositivoSalida::TDispositivoSalida(const TDeclaracion& declaracion) : TObjetoGestion(declaracion) {}

TDispositivoSalida::~TDispositivoSalida() = default;

void TDispositivoSalida::Limpiar() {
  FDispositivo = {};
  LimpiarArticulos();
  MarcarLimpio();
}

int TDispositivoSalida::Consultar(TIBQuery& query) {
  LimpiarArticulos();
  return TObjetoGestion::Consultar(query);
}

void TDispositivoSalida::Copiar(const TDispositivoSalida& origen) {
  FDispositivo = origen.FDispositivo;
  LimpiarArticulos();
}

TArticulo& TDispositivoSalida::GetArticulo(int index) const { return FArticulos.GetItem(index).Articulo(); }

int TDispositivoSalida::LimpiarArticulos() { return FArticulos.Limpiar(); }

bool TDispositivoSalida::BuscarPor(TIBQuery& query, bool porNombre, std::string_view columnaNombre) {
  // A code that ClaveFueraDeMedida reports is answered without a query; a search by name does not
  // look at it.
  if (!porNombre && ClaveFueraDeMedida()) return false;
  const std::string& clave = Identidad().columnaClave;
  const std::string columna = porNombre ? std::string(columnaNombre) : clave;
  query.Close();
  // Ordered by the key, so that of several matches the same one is always taken.
  query.SQL().SetText("SELECT " + clave + " FROM " + Identidad().tabla + " WHERE " + columna + " = :" + columna +
                      " ORDER BY " + clave);
  Declaracion().Enlazar(*this, query);
  query.Open();
  const bool encontrado = !query.IsEmpty();
  // Read before Close, while the query is still on its row.
  const std::string codigo = encontrado ? query.Fields(0).AsString() : std::string();
  query.Close();
  if (encontrado) SetCodigo(TVariant(codigo));
  return encontrado;
}
