// Stock counts and warehouse transfers made on a handheld: numbered by their
// series whatever number the client sends, their stock booked when the client
// asks for it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/numeracion.h"
#include "business/documents/parte_transferencia.h"
#include "business/users/vendedor.h"
#include "json/claves_json.h"
#include "json/parte_almacen_json.h"
#include "methods/marco.h"
#include "methods/partes_comun.h"
#include "methods/server_methods.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

namespace {

// The words of one kind.
struct TTextosParte {
  const char* serie;            // the series check
  const char* almacen;          // the warehouse (origin) check
  const char* almacenDestino;   // the destination check; null for a count
  const char* vendedor;         // the seller check
  const char* noGuardado;       // "No se ha podido guardar el inventario: "
  const char* guardado;         // "Guardado nuevo inventario con número "
  const char* yaExistente;      // "Inventario ya existente con número "
};

const TTextosParte kTextosInventario{
    "No se puede importar el parte de inventario. Serie inexistente",
    "No se puede importar el parte de inventario. Almacen inexistente",
    nullptr,
    "No se puede importar el parte de inventario. Vendedor inexistente",
    "No se ha podido guardar el inventario: ",
    "Guardado nuevo inventario con número ",
    "Inventario ya existente con número "};

const TTextosParte kTextosTransferencia{
    "No se puede importar el parte de transferencia. Serie inexistente",
    "No se puede importar el parte de transferencia. Almacen origen inexistente",
    "No se puede importar el parte de transferencia. Almacen destino inexistente",
    "No se puede importar el parte de transferencia. Vendedor inexistente",
    "No se ha podido guardar la transferencia: ",
    "Guardado nueva transferencia con número ",
    "Transferencia ya existente con número "};

// The first check that fails, or nothing; every check runs.
std::optional<std::string> Comprobar(TParteInventario& parte, TAlmacen* destino, const TTextosParte& t,
                                     TIBQuery& query) {
  std::optional<std::string> fallo;
  const auto falla = [&](bool bien, const char* texto) {
    if (!bien && !fallo) fallo = texto;
  };
  falla(parte.ConsultarSerie(query) > 0, t.serie);
  falla(parte.GetAlmacen().ConsultarAlmacen(query, true) > 0, t.almacen);
  if (destino) falla(destino->ConsultarAlmacen(query, true) > 0, t.almacenDestino);
  falla(parte.GetVendedor().Consultar(query) > 0, t.vendedor);
  return fallo;
}

// Fills, checks, numbers from the series and inserts the document; books its
// stock when "validar" is true. A resend is answered with the stored number.
template <class P>
void GuardarParte(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto, const TTextosParte& t,
                  void (*rellenar)(const nlohmann::ordered_json&, P&, TIBQuery&, nlohmann::ordered_json*),
                  TAlmacen* (*destino)(P&)) {
  const bool validar = claves_json::Booleano(claves_json::Requerida(*objeto, "validar"));
  auto parte = std::make_unique<P>();
  TLecturasGuardado lecturas(*parte);
  rellenar(*objeto, *parte, c.Consulta(), objeto.Consumible());
  if (const std::optional<std::string> fallo = Comprobar(*parte, destino(*parte), t, c.Consulta())) {
    c.SetError(*fallo);
    c.Log(TNivelLog::Excepcion, t.noGuardado + *fallo);
    return;
  }
  // The series stays locked from here to the commit; the numbering takes its
  // counters as the lock read them.
  lecturas.BloquearSerie(parte->GetSerie(), c.Consulta());
  const std::string serie = std::to_string(parte->GetSerie().Datos().Serie);
  // A resend (DocumentosGemelos) answers the stored number.
  if (const std::vector<std::int32_t> gemelos = DocumentosGemelos(c.Consulta(), *parte); !gemelos.empty()) {
    numero.valor = gemelos.front();
    c.Log(TNivelLog::Sincronizacion, t.yaExistente + serie + "/" + std::to_string(numero.valor) +
                                         ". Se marcará como exportado en Tavenor.");
    return;
  }
  parte->Datos().Numero = 0;
  parte->Insertar(c.Sentencia());
  if (validar) parte->ActualizarStock(c.Sentencia());
  numero.valor = parte->Datos().Numero;
  const std::string texto = t.guardado + serie + "/" + std::to_string(numero.valor);
  TrasGuardar(c, texto, texto);
}

void SaveParteInventarioJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  GuardarParte<TParteInventario>(c, numero, objeto, kTextosInventario, &JSONToParteInventario,
                                 [](TParteInventario&) -> TAlmacen* { return nullptr; });
}

void SaveParteTransferenciaJSON(TLlamada& c, TNumeroGuardado& numero, TObjetoEntrada objeto) {
  GuardarParte<TParteTransferencia>(c, numero, objeto, kTextosTransferencia, &JSONToParteTransferencia,
                                    [](TParteTransferencia& p) -> TAlmacen* { return &p.GetAlmacenDestino(); });
}

}  // namespace

void RegistrarMetodosPartesAlmacen(TRegistroMetodos& r) {
  r.Registrar<SaveParteInventarioJSON>("SaveParteInventarioJSON", {"JSONInventario"},
                                       {.acceso = TAcceso::Escritura, .errorLog = "Error guardando inventario: "});
  r.Registrar<SaveParteTransferenciaJSON>("SaveParteTransferenciaJSON", {"JSONTransferencia"},
                                          {.acceso = TAcceso::Escritura,
                                           .errorLog = "Error guardando transferencia: "});
}
