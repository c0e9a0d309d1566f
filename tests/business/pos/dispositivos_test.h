// Helpers of the output-device tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "business/core/objeto_gestion.h"

// A new device of class T with that code.
template <class T>
std::unique_ptr<T> ConCodigo(const std::string& codigo) {
  auto d = std::make_unique<T>();
  d->SetCodigo(TVariant(codigo));
  return d;
}

// The device of that code read from the database (a failure when it has no row).
template <class T>
std::unique_ptr<T> Cargado(TIBQuery& query, const std::string& codigo) {
  std::unique_ptr<T> d = ConCodigo<T>(codigo);
  EXPECT_EQ(d->Consultar(query), 1) << codigo;
  return d;
}

inline void ExpectFlags(const TObjetoGestion& o, bool nuevo, bool modificado, bool cargado,
                        const std::string& momento) {
  EXPECT_EQ(o.GetNuevo(), nuevo) << momento;
  EXPECT_EQ(o.GetModificado(), modificado) << momento;
  EXPECT_EQ(o.GetCargado(), cargado) << momento;
}
