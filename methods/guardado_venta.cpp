/*
 * Takes a new sales document from its JSON object to a stored row, with the parts that differ per
 * kind supplied as functions in TGuardadoVenta. Filling comes first, since the checks and the twin
 * look-up read the filled document. A failed check, a stored copy or an `insertar` that returns
 * false ends the save early, before the follow-ups, the tariff and the notice. Work that must wait
 * for the commit is only registered here.
 */
#include "methods/guardado_venta.h"

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "business/catalogue/almacen.h"
#include "business/catalogue/iva.h"
#include "business/config/config_almacen.h"
#include "business/documents/albaran_venta.h"
#include "business/documents/articulos_guardado.h"
#include "business/documents/documento_gemelo.h"
#include "business/documents/numeracion.h"
#include "business/documents/serie.h"
#include "business/parties/cliente.h"
#include "business/treasury/forma_pago.h"
#include "json/claves_json.h"
#include "methods/llamada.h"
#include "methods/partes_comun.h"
#include "methods/tarifas_cliente.h"
#include "platform/db/ibx.h"
#include "service/session_data.h"

namespace {

// The first check that fails, or nothing; every check runs.
std::optional<std::string> Comprobar(TAlbaranVenta& documento, TLecturasGuardado& lecturas, TIBQuery& query,
                                     bool& delCliente) {
  std::optional<std::string> fallo;
  const auto falla = [&](bool bien, const char* texto, bool cliente) {
    // Only the first failure is kept: with customer and series both missing, the text is "Cliente
    // inexistente" and `delCliente` is true.
    if (!bien && !fallo) {
      fallo = texto;
      delCliente = cliente;
    }
  };
  falla(lecturas.Cliente(documento.GetCliente(), query) > 0, "Cliente inexistente", true);
  falla(lecturas.Serie(documento.GetSerie(), query) > 0, "Serie inexistente", false);
  const bool conFormaPago = documento.GetFormaPago().Datos().FormaPago > 0;
  // A payment form of 0 or less means none was given and passes without a look-up.
  falla(!conFormaPago || documento.GetFormaPago().Consultar(query) > 0, "Forma de pago inexistente", false);
  falla(lecturas.Almacen(documento.GetAlmacen(), query) > 0, "Almacen inexistente", false);
  return fallo;
}

// The number of the stored document `documento` is sent again (DocumentosGemelos);
// a failing look-up is logged and counts as none.
std::optional<std::int32_t> CopiaGuardada(TLlamada& c, TAlbaranVenta& documento) {
  try {
    const std::vector<std::int32_t> copias = DocumentosGemelos(c.Consulta(), documento);
    if (copias.empty()) return std::nullopt;
    return copias.front();
  } catch (const std::exception& e) {
    c.Log(TNivelLog::Excepcion, std::string("Error comprobando documento duplicado: ") + e.what());
    return std::nullopt;
  }
}

}  // namespace

void GuardarDocumentoVenta(TLlamada& c, TNumeroGuardado& numero, std::shared_ptr<TAlbaranVenta> documento,
                           const nlohmann::ordered_json& objeto, const TGuardadoVenta& guardado) {
  TTavenorSessionData& s = c.Sesion();
  const TTextosGuardado& t = guardado.textos;
  TLecturasGuardado lecturas(*documento);
  // Read before any write, so a missing or malformed value fails the call with nothing stored.
  // Kinds with `leeTarifas` false never look for the key.
  const bool crearTarifas =
      guardado.leeTarifas && claves_json::Booleano(claves_json::Requerida(objeto, "crear_tarifas"));
  documento->Datos().Portes = 0;
  // Set before `rellenar`, so that the mapper can still replace these carriage values.
  documento->GetIvaPortes().Datos().Iva = s.ConfigAlmacen->GetCodIvaPortes();
  guardado.rellenar(*documento);

  const std::string cliente = std::to_string(documento->NumeroCliente());
  bool delCliente = false;
  if (const std::optional<std::string> fallo = Comprobar(*documento, lecturas, c.Consulta(), delCliente)) {
    const std::string mensaje = t.importar + *fallo;
    c.SetError(mensaje);
    // When the customer is the one missing, the log line leaves out the number: "Pedido no
    // guardado: …" instead of "Pedido del cliente 15 no guardado: …".
    c.Log(TNivelLog::Excepcion, delCliente ? t.noGuardado + mensaje : t.delCliente + cliente + " no guardado: " + mensaje);
    return;
  }
  const std::string serie = std::to_string(documento->GetSerie().Datos().Serie);
  // The series stays locked from the twin look-up to the numbering: a resend saved
  // meanwhile by another call is either seen or refuses this one.
  if (guardado.buscaCopia) lecturas.BloquearSerie(documento->GetSerie(), c.Consulta());
  if (const std::optional<std::int32_t> copia =
          guardado.buscaCopia ? CopiaGuardada(c, *documento) : std::nullopt) {
    // A resend is answered with the stored number and no error is set, so the client gets the same
    // kind of answer as for a first save.
    documento->Datos().Numero = numero.valor = *copia;
    c.Log(TNivelLog::Sincronizacion, t.yaExistente + serie + "/" + std::to_string(*copia) + t.yaExistenteFin);
    return;
  }

  if (guardado.insertar) {
    // `insertar` has then set the number, error and log itself, so nothing may overwrite them
    // here.
    if (!guardado.insertar(*documento)) return;
  } else {
    documento->Datos().Numero = 0;
    documento->Insertar(c.Sentencia());
  }
  if (guardado.seguimiento) guardado.seguimiento(*documento);
  // Read after the insert, because in the default path the number is 0 until the series assigns
  // one.
  numero.valor = documento->Datos().Numero;

  const std::string numeroTexto = serie + "/" + std::to_string(numero.valor);
  if (crearTarifas)
    c.TrasConfirmar([&c, documento, codigo = documento->NumeroCliente()] { CrearTarifasCliente(c, *documento, codigo); });
  const TCliente& datosCliente = documento->GetCliente();
  TrasGuardar(c, t.guardado + cliente + " con el número " + numeroTexto,
              t.guardado + cliente + "-" +
                  NombreAviso(c, datosCliente.Datos().Nombre, datosCliente.Datos().NomComercial) + " con número " +
                  numeroTexto);
}
