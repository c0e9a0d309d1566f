// The save of a sales document (order, quote, delivery note) sent as one object:
// the keys the save reads converted before anything is written, the document
// filled by its mapper, the customer, series, payment-form and warehouse checks,
// the look-up of the stored document it is sent again (DocumentosGemelos), then numbering, insert and the kind's
// follow-ups in the call's transaction. Once the frame has committed: the
// customer's tariff when the object asks for it, the success line and the notice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "methods/entradas.h"

class TAlbaranVenta;
class TLlamada;

// The words of one kind ("pedido", "Pedido", …).
struct TTextosGuardado {
  const char* importar;     // "No se puede importar el pedido. "
  const char* noGuardado;   // "Pedido no guardado: "
  const char* delCliente;   // "Pedido del cliente "
  const char* guardado;     // "Guardado nuevo pedido del cliente "
  const char* yaExistente;  // "Pedido ya existente con número "
  // After the stored copy's number.
  const char* yaExistenteFin = ". Se marcará como exportado en Tavenor.";
};

struct TGuardadoVenta {
  const TTextosGuardado& textos;
  // Whether the object carries "crear_tarifas" (a Boolean text, required).
  bool leeTarifas = true;
  // Fills the document from the object (on the call's query and auxiliary statement).
  std::function<void(TAlbaranVenta&)> rellenar{};
  // Whether the stored document this one is sent again answers the save in its place.
  bool buscaCopia = true;
  // Numbers and inserts the document in the call's transaction; false when it
  // answered the save itself (numero, error and log set) and nothing was
  // written. Unset: number 0 (the series numbers it) and Insertar.
  std::function<bool(TAlbaranVenta&)> insertar{};
  // The kind's follow-ups after the insert, in the call's transaction.
  std::function<void(TAlbaranVenta&)> seguimiento{};
};

// Saves `documento` (new, of its kind) from `objeto`; `numero` is its number, or
// the stored copy's, and stays -1 when a check refuses it. Failures raise to the
// frame.
void GuardarDocumentoVenta(TLlamada& c, TNumeroGuardado& numero, std::shared_ptr<TAlbaranVenta> documento,
                           const nlohmann::ordered_json& objeto, const TGuardadoVenta& guardado);
