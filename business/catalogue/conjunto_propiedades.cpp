/*
 * Fills a set of properties from the PROPIEDAD table or from another set, and answers questions
 * about it by walking it in order. Both ways of filling empty the set first, so nothing of the
 * former contents is kept. NuevoValor relies on Buscar to give a separate value the naming data of
 * the set's own property.
 */
#include "business/catalogue/conjunto_propiedades.h"

#include "platform/rtl/text_helpers.h"

TConjuntoPropiedades::~TConjuntoPropiedades() = default;

int TConjuntoPropiedades::Cargar(TIBQuery& query) {
  Limpiar();
  query.Close();
  query.SQL().Clear();
  query.SQL().Add("SELECT *");
  query.SQL().Add("FROM PROPIEDAD");
  query.SQL().Add("ORDER BY PROPIEDAD_ ASC");
  query.Open();
  int leidas = 0;
  for (; !query.Eof(); query.Next(), ++leidas) Agregar(std::make_unique<TPropiedad>()).LeerDeDataSet(query);
  query.Close();
  return leidas;
}

void TConjuntoPropiedades::Copiar(const TConjuntoPropiedades& otro) {
  Limpiar();
  for (int i = 0; i < otro.GetCount(); ++i) Agregar(std::make_unique<TPropiedad>()).Copiar(otro.GetItem(i));
}

int TConjuntoPropiedades::Buscar(const TPropiedad& propiedad) const {
  for (int i = 0; i < GetCount(); ++i)
    if (!GetItem(i).Distinta(propiedad)) return i;
  return -1;
}

std::unique_ptr<TValorPropiedad> TConjuntoPropiedades::NuevoValor(const std::string& propiedad,
                                                                  const std::string& valor,
                                                                  const std::string& descripcion) const {
  auto nuevo = std::make_unique<TValorPropiedad>();
  TPropiedad& suya = nuevo->CrearPropiedad();
  suya.Datos().Propiedad = propiedad;
  // Buscar takes a whole property, so the new value's own one, holding just the code so far,
  // serves as the search key. On -1 it keeps that code, and its name, description and flag stay as
  // constructed.
  const int indice = Buscar(suya);
  if (indice >= 0) {
    const TDatosPropiedad& d = GetPropiedad(indice).Datos();
    suya.Datos().Nombre = d.Nombre;
    suya.Datos().Descripcion = d.Descripcion;
    suya.Datos().ValoresVariables = d.ValoresVariables;
  }
  nuevo->Datos().Valor = valor;
  nuevo->Datos().Descripcion = descripcion;
  return nuevo;
}

bool TConjuntoPropiedades::SinValoresVariables() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i).Datos().ValoresVariables) return false;
  return true;
}

bool TConjuntoPropiedades::TieneValoresDinamicos() const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItem(i).Datos().ValoresDinamicos) return true;
  return false;
}
