// TGemelo: what tells a stored record from a record sent again with the same
// content (its twin), declared once per kind that looks for one with the kind's
// declaration: the record's columns, and for each list it owns what tells its
// items, down to the rows the items hold. A document kind declares it with
// .Gemelo (registro_documento.h); the look-up that reads it is the documents'
// (documento_gemelo.h); here are the declaration and the one form in which a
// value is compared.
//
//   r.Gemelo("FECHA", "NUMEROSALIDA_",
//            {.columnas = {"CLIENTE_", "ALMACEN_", "TOTAL", "REFERENCIA"},
//             .listas = {{.item = &TLineaAlmacen::Declaracion(),
//                         .gemelo = {.columnas = {"ARTICULO_", "CANTIDAD", "PRECIO", "DTO"}}}}});
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/db/valor_campo.h"

class TDeclaracion;
class TPortadorDatos;

struct TGemelo {
  struct TLista;
  // Declared columns, compared as the record writes them and as they are stored.
  std::vector<std::string> columnas{};
  // The lists compared item by item: in list order where the list numbers its
  // items by position, as a set of items otherwise.
  std::vector<TLista> listas{};
};

struct TGemelo::TLista {
  // The declared detail (or child rows) whose items these are.
  const TDeclaracion* item = nullptr;
  // The variant of the item's declaration the items are stored in, where two
  // details of one owner share the item (a line stored on both sides).
  std::optional<int> variante{};
  // What a new item derives only as it is written and the comparison reads (a
  // line's breakdown values as its child rows); none where nothing.
  std::function<void(TPortadorDatos&)> preparar{};
  TGemelo gemelo{};
};

// A kind's twins: the column of the moment they share, the key column that
// numbers them, and what tells them.
struct TGemeloDeclarado {
  std::string momento;
  std::string numero;
  TGemelo gemelo;
};

// `valor`, of a column stored as `tipo`, as two twins compare it: NULL as the
// kind's empty value, a text without trailing blanks, a flag as its truth, a
// moment to the second, a single-precision number as stored. Length-prefixed, so
// that concatenated values never run into each other.
std::string ValorGemelo(const TValorCampo& valor, TTipoColumna tipo);
