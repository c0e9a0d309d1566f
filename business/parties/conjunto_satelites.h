// TConjuntoSatelites<T>: the rows of a satellite table that belong to one owner —
// a customer's shipping addresses, contacts, follow-up notes and sub-accounts, a
// supplier's contacts — loaded in the table's order and saved whole: every row of
// the owner is deleted and the list inserted again, item by item, inside the
// caller's transaction (rows are never updated in place).
//
// T names its owner's key column (T::kPropietario, one of its declared columns)
// and its load order (T::kOrden); a T that numbers its rows by position on save
// has Numerar(posicion), the others keep their own numbers. A list whose rows
// carry columns the items do not hold is saved in place instead (GuardarEnSitio).
// Database errors reach the caller; a failed save leaves what it did within the
// caller's transaction.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "business/core/conjunto_base.h"

namespace satelites_detail {

// The column of `declaracion` named `nombre`; std::logic_error when it has none.
const TColumna& Columna(const TDeclaracion& declaracion, const char* nombre);
// Opens the owner's rows ("SELECT * … WHERE <owner> = :<owner> ORDER BY <orden>").
void Abrir(TIBQuery& query, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave,
           const char* orden);
// Deletes the owner's rows; returns how many.
int Eliminar(TIBSQL& sql, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave);
// The one key column besides the owner's; std::logic_error when there is not
// exactly one.
const TColumna& ClavePropia(const TDeclaracion& declaracion, const TColumna& propietario);
// Deletes the owner's rows whose own key is none of `claves`; returns how many.
int EliminarOtras(TIBSQL& sql, const TDeclaracion& declaracion, const TColumna& propietario, const TValorCampo& clave,
                  const std::vector<TValorCampo>& claves);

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

  // Deletes the owner's rows and inserts the items (Eliminar, then Insertar).
  // Returns the rows inserted.
  int Guardar(TIBSQL& sql) {
    Eliminar(sql);
    return Insertar(sql);
  }

  // Deletes the owner's rows; returns how many. The items stay.
  int Eliminar(TIBSQL& sql) { return satelites_detail::Eliminar(sql, T::Declaracion(), Propietario(), FPropietario); }

  // Inserts the items in list order, each given the owner's key (and its position
  // from 1 where T numbers by position). Returns the rows inserted.
  int Insertar(TIBSQL& sql) {
    int filas = 0;
    for (int i = 0; i < this->GetCount(); ++i) {
      T& item = this->GetItem(i);
      Propietario().leer(item, FPropietario);
      if constexpr (requires { item.Numerar(i + 1); }) item.Numerar(i + 1);
      filas += item.Insertar(sql);
    }
    return filas;
  }

  // Saves the list keeping the rows: deletes the owner's rows whose own key
  // (the key column besides the owner's) no item holds, updates each item's row
  // by its key and inserts the items that have none. Columns the items do not
  // declare keep their stored values. Returns the rows written.
  int GuardarEnSitio(TIBSQL& sql) {
    const TColumna& clave = satelites_detail::ClavePropia(T::Declaracion(), Propietario());
    std::vector<TValorCampo> claves;
    for (int i = 0; i < this->GetCount(); ++i) claves.push_back(clave.escribir(this->GetItem(i)));
    satelites_detail::EliminarOtras(sql, T::Declaracion(), Propietario(), FPropietario, claves);
    int filas = 0;
    for (int i = 0; i < this->GetCount(); ++i) {
      T& item = this->GetItem(i);
      Propietario().leer(item, FPropietario);
      const int modificadas = item.Modificar(sql);
      filas += modificadas > 0 ? modificadas : item.Insertar(sql);
    }
    return filas;
  }

 private:
  static const TColumna& Propietario() { return satelites_detail::Columna(T::Declaracion(), T::kPropietario); }

  TValorCampo FPropietario;
};
