// The kinds of a remote method's inputs and results as its body declares them:
// the frame derives each parameter's wire kind from the body's signature, and the
// strict, locale-free decoder of the REST layer converts what the client sent.
//
//   inputs:  std::string (text), TTextoPlano (text without carets), std::int32_t,
//            std::int64_t, bool, double,
//            TFechaHoraEntrada / TFechaEntrada / THoraEntrada (dates and times),
//            TObjetoEntrada / TArrayEntrada / TValorEntrada (JSON, null when absent)
//   results: bool, std::int32_t, TNumeroGuardado, double, std::string, TListaJSON,
//            TObjetoJSON, TObjetoVoid, TFlujo (a stream: a method without the output
//            "error")
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/remote/json_writer.h"
#include "platform/remote/method_table.h"
#include "platform/remote/remote_call.h"
#include "platform/rtl/datetime.h"

// A plain text argument as the catalogue methods take it: every "^" removed
// before use, so a lone caret arrives as the empty text.
struct TTextoPlano {
  static constexpr ParamKind kTipoEntrada = ParamKind::Text;
  explicit TTextoPlano(std::string t) : texto(std::move(t)) { std::erase(texto, '^'); }
  std::string texto;
};

// A JSON input of a given kind; reads as the value the client sent (JSON null when
// it sent none).
template <ParamKind K>
class TEntradaJSON {
 public:
  static constexpr ParamKind kTipoEntrada = K;
  explicit TEntradaJSON(const nlohmann::ordered_json& valor, nlohmann::ordered_json* propio = nullptr)
      : FValor(&valor), FPropio(propio) {}
  const nlohmann::ordered_json& operator*() const { return *FValor; }
  const nlohmann::ordered_json* operator->() const { return FValor; }
  // The same value as the call's own, for a body that frees parts of it once
  // read (RemoteCall::ConsumableJson); null when the client sent none.
  nlohmann::ordered_json* Consumible() const { return FPropio; }

 private:
  const nlohmann::ordered_json* FValor;
  nlohmann::ordered_json* FPropio;
};
using TObjetoEntrada = TEntradaJSON<ParamKind::JsonObject>;
using TArrayEntrada = TEntradaJSON<ParamKind::JsonArray>;
using TValorEntrada = TEntradaJSON<ParamKind::JsonValue>;

// A date-time input of a given kind.
template <ParamKind K>
struct TFechaEntradaDe {
  static constexpr ParamKind kTipoEntrada = K;
  TDateTime valor = 0;
};
using TFechaHoraEntrada = TFechaEntradaDe<ParamKind::DateTime>;
using TFechaEntrada = TFechaEntradaDe<ParamKind::Date>;
using THoraEntrada = TFechaEntradaDe<ParamKind::Time>;

// JSON results: an array and an object, empty when the body starts; what the body
// added before a failure stays in the answer.
class TListaJSON : public nlohmann::ordered_json {
 public:
  TListaJSON() : nlohmann::ordered_json(nlohmann::ordered_json::array()) {}
  using nlohmann::ordered_json::operator=;
  // Adds `valor` as its text, written now (AppendWritten): a long list of records
  // holds the answer's text, not a tree per record.
  void Escribir(const nlohmann::ordered_json& valor) { AppendWritten(*this, valor); }
  // An object written by escribir(JsonObjectWriter&) straight into the list's
  // text: once, in the memory its answer goes out in, for a list bound to its
  // call (Enlazar) that holds no element added otherwise; else as Escribir
  // adds it. An element whose writing raises is taken back whole.
  template <class F>
  void EscribirObjeto(F&& escribir);
  // `cuantos` objects so, object i written by escribir(JsonObjectWriter&, i); room
  // for them all is taken after the first, from its size with a quarter more,
  // so that the text grows in one step rather than by copies of itself (the
  // pages the others are expected to fill made resident at once).
  template <class F>
  void EscribirObjetos(std::size_t cuantos, F&& escribir);
  // The same with each element's whole JSON text appended by
  // escribir(std::string& texto, i) to the end of `texto`: a writer of its own
  // for a long list of one kind of record.
  template <class F>
  void EscribirTextos(std::size_t cuantos, F&& escribir);
  // `valor` as EscribirObjeto writes an object: written once, straight into
  // its call's answer text when bound, its prewritten parts freed as copied.
  void EscribirValor(nlohmann::ordered_json&& valor);
  // The bytes of the answer's text the list holds so far (0 unbound).
  std::size_t BytesEnTexto() const { return FTexto != nullptr && IsListText(*this) ? FTexto->size() : 0; }
  // Room in the answer's text for `bytes` more, taken with half the text more
  // beyond them when they do not fit, and their pages made resident at once
  // (ReserveListText), so that a list of unknown length grows in a few steps
  // rather than by a copy and page faults at every doubling; nothing unbound.
  void Reservar(std::size_t bytes) {
    if (BytesEnTexto() > 0) Reservar(bytes, FTexto->size() / 2);
  }
  // The same with `mas` bytes beyond them in place of half the text.
  void Reservar(std::size_t bytes, std::size_t mas) {
    if (BytesEnTexto() > 0) ReserveListText(*FTexto, bytes, mas);
  }
  // The frame binds the list to its call's answer text (RemoteCall::ListText),
  // `hueco` bytes left free before it.
  void Enlazar(std::string& texto, std::size_t hueco) {
    FTexto = &texto;
    FHueco = hueco;
  }
  // The elements, each written one counted.
  size_type size() const { return ListElements(*this); }
  bool empty() const { return nlohmann::ordered_json::empty(); }

 private:
  bool EnTexto() const { return IsListText(*this) || (is_array() && nlohmann::ordered_json::empty()); }
  // One element written by escribir(std::string&) at the end of the bound
  // text, after '[' or a comma; taken back whole when it raises.
  template <class F>
  void EscribirEnTexto(F&& escribir);
  // One element whose text escribir(std::string&) appends: into the bound
  // text, else as Escribir adds it.
  template <class F>
  void EscribirTexto(F&& escribir);

  std::string* FTexto = nullptr;
  std::size_t FHueco = 0;
};

template <class F>
void TListaJSON::EscribirTexto(F&& escribir) {
  if (FTexto == nullptr || !EnTexto()) {
    std::string texto;
    escribir(texto);
    Escribir(PrewrittenJson(texto));
    return;
  }
  EscribirEnTexto(escribir);
}

inline void TListaJSON::EscribirValor(nlohmann::ordered_json&& valor) {
  if (FTexto == nullptr || !EnTexto()) {
    Escribir(valor);
    return;
  }
  EscribirEnTexto([&](std::string& texto) { AppendJson(texto, std::move(valor)); });
}

template <class F>
void TListaJSON::EscribirEnTexto(F&& escribir) {
  std::string& texto = *FTexto;
  const bool primero = !IsListText(*this);
  if (primero) {
    texto.assign(FHueco, ' ');
    texto += '[';
  }
  const std::size_t marca = texto.size();
  try {
    if (!primero) texto += ',';
    escribir(texto);
  } catch (...) {
    texto.resize(marca);
    throw;
  }
  AddListTextElement(*this);
}

template <class F>
void TListaJSON::EscribirTextos(std::size_t cuantos, F&& escribir) {
  for (std::size_t i = 0; i < cuantos; ++i) {
    const std::size_t antes = FTexto != nullptr ? FTexto->size() : 0;
    EscribirTexto([&](std::string& texto) { escribir(texto, i); });
    if (i == 0 && FTexto != nullptr && IsListText(*this)) {
      const std::size_t resto = (FTexto->size() - std::min(antes, FTexto->size())) * (cuantos - 1);
      ReserveListText(*FTexto, resto, resto / 4 + 16);
    }
  }
}

template <class F>
void TListaJSON::EscribirObjeto(F&& escribir) {
  EscribirTexto([&](std::string& texto) {
    JsonObjectWriter objeto(texto);
    escribir(objeto);
    objeto.Close();
  });
}

template <class F>
void TListaJSON::EscribirObjetos(std::size_t cuantos, F&& escribir) {
  EscribirTextos(cuantos, [&](std::string& texto, std::size_t i) {
    JsonObjectWriter objeto(texto);
    escribir(objeto, i);
    objeto.Close();
  });
}

class TObjetoJSON : public nlohmann::ordered_json {
 public:
  TObjetoJSON() : nlohmann::ordered_json(nlohmann::ordered_json::object()) {}
  using nlohmann::ordered_json::operator=;
};
// An object whose first pair is "void": "void" from the start, so that a call
// answered without its body (no session) answers that object.
class TObjetoVoid : public TObjetoJSON {
 public:
  TObjetoVoid() { (*this)["void"] = "void"; }
  using nlohmann::ordered_json::operator=;
};

// The integer result of a save: -1 until the body sets the number it saved, so
// that a call refused before the body (no session) answers -1.
struct TNumeroGuardado {
  std::int32_t valor = -1;
};

// A stream result: its bytes are the whole answer; none is an empty answer.
struct TFlujo {
  std::optional<std::string> bytes;
};

namespace entradas_detail {

template <class T>
inline constexpr bool kSiempreFalso = false;

// The wire kind of an input of type T, and its value in a call.
template <class T>
struct TTipoEntrada {
  static constexpr ParamKind Tipo() {
    if constexpr (std::is_same_v<T, std::string>) return ParamKind::Text;
    else if constexpr (std::is_same_v<T, std::int32_t>) return ParamKind::Integer;
    else if constexpr (std::is_same_v<T, std::int64_t>) return ParamKind::Int64;
    else if constexpr (std::is_same_v<T, bool>) return ParamKind::Boolean;
    else if constexpr (std::is_same_v<T, double>) return ParamKind::Float;
    else return T::kTipoEntrada;
  }
  static constexpr ParamKind kTipo = Tipo();

  static T Leer(const RemoteCall& c, std::size_t i) {
    if constexpr (kTipo == ParamKind::Text) return T(c.Text(i));
    else if constexpr (kTipo == ParamKind::Integer) return c.Integer(i);
    else if constexpr (kTipo == ParamKind::Int64) return c.Int64(i);
    else if constexpr (kTipo == ParamKind::Boolean) return c.Boolean(i);
    else if constexpr (kTipo == ParamKind::Float) return c.Float(i);
    else if constexpr (kTipo == ParamKind::JsonObject || kTipo == ParamKind::JsonArray || kTipo == ParamKind::JsonValue) {
      if constexpr (std::is_constructible_v<T, const nlohmann::ordered_json&, nlohmann::ordered_json*>)
        return T(c.Json(i), c.ConsumableJson(i));
      else
        return T(c.Json(i));
    } else return T{c.DateTime(i)};
  }
};

// The wire kind of a result of type R.
template <class R>
constexpr ResultKind TipoResultado() {
  if constexpr (std::is_same_v<R, bool>) return ResultKind::Boolean;
  else if constexpr (std::is_same_v<R, std::int32_t> || std::is_same_v<R, TNumeroGuardado>) return ResultKind::Integer;
  else if constexpr (std::is_same_v<R, double>) return ResultKind::Float;
  else if constexpr (std::is_same_v<R, std::string>) return ResultKind::Text;
  else if constexpr (std::is_same_v<R, TListaJSON>) return ResultKind::JsonArray;
  else if constexpr (std::is_base_of_v<TObjetoJSON, R>) return ResultKind::JsonObject;
  else if constexpr (std::is_same_v<R, TFlujo>) return ResultKind::Stream;
  else static_assert(kSiempreFalso<R>, "not a result kind of the remote methods");
}

}  // namespace entradas_detail
