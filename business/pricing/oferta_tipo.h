// TOfertaTipo<T, D>: what the three kinds of offer share beyond TOferta: their
// record D (TDatosOferta and the kind's own members), the kind's number and
// scope-row text (T::kTipo, T::kTextoTipo), and the columns every kind row has,
// which DeclararTipo starts T's declaration with.
#pragma once

#include <memory>
#include <string>

#include "business/core/objeto_declarado.h"
#include "business/pricing/oferta.h"

template <class T, class D>
class TOfertaTipo : public TObjetoDeclarado<T, D, TOferta> {
 public:
  TDatosOferta& DatosOferta() override { return this->Datos(); }
  const TDatosOferta& DatosOferta() const override { return this->Datos(); }
  std::int32_t NumeroTipo() const override { return T::kTipo; }
  const char* TextoTipo() const override { return T::kTextoTipo; }

  // T::kConMarcas: whether an insert writes the scope entries' marks and values
  // (else the columns take their defaults).
  int Insertar(TIBSQL& sql) override { return this->InsertarOferta(sql, T::kConMarcas); }
  int Modificar(TIBSQL& sql) override { return this->ModificarOferta(sql, T::kConMarcas); }
  // The record, the scope and the windows.
  std::unique_ptr<TOfertaLinea> CopiaEntera() const override {
    auto copia = std::make_unique<T>();
    copia->Copiar(static_cast<const T&>(*this));
    if (this->GetCargado()) copia->MarcarCargado();
    return copia;
  }

 protected:
  void TrasConsultarPagina(TIBQuery& query, std::span<TObjetoGestion* const> encontrados) override {
    TOferta::ConsultarAmbitosPagina(query, encontrados, T::kConMarcas);
  }
  TOfertaTipo() { this->IniciarDatos(); }

  // The kind row's number, kind, validity, synchronised mark and week days.
  static TRegistro<T> DeclararTipo(TIdentidadObjeto identidad, std::string tabla) {
    using C = TDatosOferta;
    TRegistro<T> d(std::move(identidad), std::move(tabla));
    d.ClaveEntera("OFERTA_", &C::Oferta)
        .Entero("TIPO_", &C::Tipo).Opcional()
        .Fecha("FECHAINI", &C::FechaIni).Opcional()
        .Hora("HORAINI", &C::HoraIni).Opcional()
        .Fecha("FECHAFIN", &C::FechaFin).Opcional()
        .Hora("HORAFIN", &C::HoraFin).Opcional()
        .FlagSN("SINCRONIZADO", &C::Sincronizado).Opcional()
        .Propia("DIASEMANA", TTipoColumna::Texto, [](T& o, const TValorCampo& v) { o.SetDiaSemana(TextoDeValor(v)); },
                [](const T& o) { return TValorCampo(o.GetDiaSemana()); })
        .Opcional();
    return d;
  }
};
