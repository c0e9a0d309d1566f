// TConjuntoSatelites<T>: the rows of a satellite table that belong to one owner —
// a customer's shipping addresses, contacts, follow-up notes and sub-accounts, a
// supplier's contacts — loaded in the table's order and saved whole: every row of
// the owner is deleted and the list inserted again, item by item, inside the
// caller's transaction (rows are never updated in place).
//
// T names its owner's key column (T::kPropietario, one of its declared columns)
// and its load order (T::kOrden); a T that numbers its rows by position on save
// has Numerar(posicion), the others keep their own numbers. Database errors reach
// the caller; a failed save leaves what it did within the caller's transaction.
#pragma once

#include <memory>
#include <utility>

#include "business/core/conjunto_base.h"

namespace satelites_detail {

// The column of `declaracion` named `nombre`; std::logic_error when it has none.
const TColumna& Columna(const TDeclaracion& declaracion, const char* nombre);
// Opens the owner's rows ("SELECT * … WHERE <owner> = :<owner> ORDER BY <orden>").
void Abrir(TIBQuery& query, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave,
           const char* orden);
// Deletes the owner's rows; returns how many.
int Eliminar(TIBSQL& sql, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave);

}  // namespace satelites_detail

template <class T>
class TConjuntoSatelites : public TConjuntoObjetos<T> {
 public:
  // The owner's key value (its CLIENTE_ or PROVEEDOR_) for loads and saves.
  void SetPropietario(TValorCampo clave) { FPropietario = std::move(clave); }
  const TValorCampo& GetPropietario() const { return FPropietario; }

  // Frees the items, then adds one per row of the owner; returns the rows read.
  int Cargar(TIBQuery& query) override {
    this->Limpiar();
    satelites_detail::Abrir(query, T::Declaracion(), Propietario(), FPropietario, T::kOrden);
    for (; !query.Eof(); query.Next()) {
      auto item = std::make_unique<T>();
      item->LeerDeDataSet(query);
      this->Agregar(std::move(item));
    }
    query.Close();
    return this->GetCount();
  }

  // Deletes the owner's rows and inserts the items in list order, each given the
  // owner's key (and its position from 1 where T numbers by position). Returns the
  // rows inserted.
  int Guardar(TIBSQL& sql) {
    satelites_detail::Eliminar(sql, T::Declaracion(), Propietario(), FPropietario);
    int filas = 0;
    for (int i = 0; i < this->GetCount(); ++i) {
      T& item = this->GetItem(i);
      Propietario().leer(item, FPropietario);
      if constexpr (requires { item.Numerar(i + 1); }) item.Numerar(i + 1);
      filas += item.Insertar(sql);
    }
    return filas;
  }

 private:
  static const TColumna& Propietario() { return satelites_detail::Columna(T::Declaracion(), T::kPropietario); }

  TValorCampo FPropietario;
};
