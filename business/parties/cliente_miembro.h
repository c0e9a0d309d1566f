// TMiembroCliente<T>: an object a customer owns (its payment method, route,
// account, group, discount table, seller, collection account and bank, ledger),
// made the first time it is asked for, so that a customer read for a list costs
// its row and what is asked of it. Until then it is as a new T would be, cleared
// when Limpiar was asked of it meanwhile (done to the new T as it is made). A
// column read into an unmade object leaves it unmade when the value is the one
// it holds (LeidoSinHacer). An object that reads its own columns from the
// customer's row (LeerSinHacer) stays unmade while they are all NULL: it then holds what
// such reads leave, the NULLs' values and the flags of a read, given to it as it
// is made (for a T whose TrasLeer does nothing after a row of NULLs).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class TIBCustomStatement;

template <class T, class Borrar = std::default_delete<T>>
class TMiembroCliente {
 public:
  using TPuntero = std::unique_ptr<T, Borrar>;

  bool Hecho() const { return FObjeto != nullptr; }
  // The object, made now by hacer() (a TPuntero), then cleared by limpiar(T&)
  // when a Limpiar waits and given the NULL reads it was asked for.
  template <class Hacer, class Limpieza>
  T& Get(Hacer&& hacer, Limpieza&& limpiar) const {
    if (!FObjeto) {
      FObjeto = hacer();
      if (FLimpio) limpiar(*FObjeto);
      if (FNulas != 0 || FLeido) FReponer(*FObjeto, FNulas, FLeido);
    }
    return *FObjeto;
  }
  // The object's Limpiar: now when made, else as it is made.
  template <class Limpieza>
  void Limpiar(Limpieza&& limpiar) {
    if (FObjeto) {
      limpiar(*FObjeto);
      return;
    }
    FLimpio = true;
    FNulas = 0;
    FLeido = false;
  }
  // The object's LeerDeDataSet of the current row of `dataset` while unmade, when
  // the row gives NULL to every column it reads: it then stays unmade and the
  // answer is true. False otherwise, nothing done: the caller reads the made one.
  bool LeerSinHacer(TIBCustomStatement& dataset) {
    if (FObjeto) return false;
    const std::optional<std::uint64_t> nulas = T::Declaracion().ColumnasNulas(dataset);
    if (!nulas) return false;
    FNulas |= *nulas;
    FLeido = true;
    FReponer = [](T& t, std::uint64_t columnas, bool leido) {
      T::Declaracion().LeerNulos(t, columnas);
      if (leido) {
        t.SetNuevo(false);
        t.SetModificado(false);
        t.SetCargado(true);
      }
    };
    return true;
  }
  // Whether a copy from `origen` can leave both unmade: the same unmade record,
  // which a copy of one onto the other leaves as it is (the flags are not copied).
  bool IgualSinHacer(const TMiembroCliente& origen) const {
    return !FObjeto && !origen.FObjeto && FLimpio == origen.FLimpio && FNulas == origen.FNulas;
  }
  // A copy of `origen`'s record and objects onto this one, both unmade, for a T
  // whose unmade record says all it holds but its flags: this one then holds
  // `origen`'s and keeps its flags. False, doing nothing, when either is made.
  bool CopiarSinHacer(const TMiembroCliente& origen) {
    if (FObjeto || origen.FObjeto) return false;
    FLimpio = origen.FLimpio;
    FNulas = origen.FNulas;
    if (origen.FReponer) FReponer = origen.FReponer;
    return true;
  }
  // What an unmade object holds: a new T, cleared when a Limpiar waits (not to
  // be asked of a made one, nor of one that read the customer's row).
  const T& SinHacer() const {
    // Kept for the life of the program, never destroyed.
    static const T* const nuevo = new T();
    static const T* const limpio = [] {
      T* t = new T();
      t->Limpiar();
      return t;
    }();
    return FLimpio ? *limpio : *nuevo;
  }

 private:
  mutable TPuntero FObjeto;
  bool FLimpio = false;
  bool FLeido = false;         // read: not new, loaded
  std::uint64_t FNulas = 0;    // the columns read as NULL since made or cleared
  // Gives a made object those NULLs and a read's flags (set by LeerSinHacer, whose T
  // alone it names: other members' T may stay incomplete).
  void (*FReponer)(T&, std::uint64_t, bool) = nullptr;
};
