// The master lists the clients' documents refer to: routes, shipping and payment
// forms, VAT types, units of measure, families, subfamilies and warehouses, each
// list whole in one answer, in the order the database returns it.
#include <nlohmann/json.hpp>

#include "business/core/consulta.h"
#include "json/maestros_json.h"
#include "json/registro_json.h"
#include "methods/exportacion.h"
#include "methods/marco.h"
#include "methods/server_methods.h"

namespace {

struct TListaMaestra {
  const char* tablas;                // after FROM
  const TFormatoJSON& (*formato)();  // the record, which gives the SELECT list
  const char* filtro;                // the column a client's comma list restricts, or null
  const char* exito;                 // success line: exito + count + nombre
  const char* nombre;
  const char* errorLog;
};

constexpr TListaMaestra kRutas{"RUTA", FormatoRuta, "RUTA_", "Exportadas ", " rutas.", "Error exportando rutas: "};
constexpr TListaMaestra kFormasEnvio{"FORMAENVIO", FormatoFormaEnvio, nullptr, "Exportadas ", " formas de envío.",
                                     "Error exportando formas de envío: "};
constexpr TListaMaestra kIvas{"IVA LEFT JOIN ARTICULO A ON A.ARTICULO_='^REP' AND IVA.IVA_=A.IVA_",
                              FormatoIva, nullptr, "Exportados ", " tipos de iva.", "Error exportando ivas: "};
constexpr TListaMaestra kMagnitudes{"MAGNITUD", FormatoMagnitud, nullptr, "Exportadas ", " magnitudes.",
                                    "Error exportando magnitudes: "};
constexpr TListaMaestra kFamilias{"FAMILIA", FormatoFamilia, nullptr, "Exportadas ", " familias.",
                                  "Error exportando familias: "};
constexpr TListaMaestra kSubfamilias{"SUBFAMILIA", FormatoSubfamilia, nullptr, "Exportadas ", " subfamilias.",
                                     "Error exportando subfamilias: "};
constexpr TListaMaestra kFormasPago{"FORMAPAGO", FormatoFormaPago, nullptr, "Exportadas ", " formas de pago.",
                                    "Error exportando formas de pago: "};
constexpr TListaMaestra kAlmacenes{"ALMACEN", FormatoAlmacen, "ALMACEN_", "Exportados ", " almacenes.",
                                   "Error exportando almacenes: "};

// Every row of the list (of the codes in `codigos` when the list takes them); the
// success line is written also for none.
void ExportarLista(TLlamada& c, TListaJSON& lista, const TListaMaestra& m, const std::string& codigos) {
  TConsulta consulta("SELECT " + m.formato().ListaSelect() + " FROM " + m.tablas);
  if (m.filtro != nullptr) consulta.CodigosEnTexto(m.filtro, codigos, "WHERE");
  Exportar(c, consulta, m.formato(), lista);
  c.Log(TNivelLog::Correcto, m.exito + std::to_string(lista.size()) + m.nombre);
}

template <const TListaMaestra& M>
void Lista(TLlamada& c, TListaJSON& lista) {
  ExportarLista(c, lista, M, {});
}

template <const TListaMaestra& M>
void ListaDeCodigos(TLlamada& c, TListaJSON& lista, TTextoPlano codigos) {
  ExportarLista(c, lista, M, codigos.texto);
}

constexpr TMarco Marco(const TListaMaestra& m) { return {.acceso = TAcceso::Lectura, .errorLog = m.errorLog}; }

}  // namespace

void RegistrarMetodosMaestros(TRegistroMetodos& r) {
  r.Registrar<ListaDeCodigos<kRutas>>("GetRutasJSON", {"rutas"}, Marco(kRutas));
  r.Registrar<Lista<kFormasEnvio>>("GetFormasEnvioJSON", Marco(kFormasEnvio));
  r.Registrar<Lista<kIvas>>("GetIvasJSON", Marco(kIvas));
  r.Registrar<Lista<kMagnitudes>>("GetMagnitudesJSON", Marco(kMagnitudes));
  r.Registrar<Lista<kFamilias>>("GetFamiliasJSON", Marco(kFamilias));
  r.Registrar<Lista<kSubfamilias>>("GetSubfamiliasJSON", Marco(kSubfamilias));
  r.Registrar<Lista<kFormasPago>>("GetFormasPagoJSON", Marco(kFormasPago));
  r.Registrar<ListaDeCodigos<kAlmacenes>>("GetAlmacenesJSON", {"almacenes"}, Marco(kAlmacenes));
}
