// Behaviour every TAppStorage shares, checked on an empty store by the tests of
// each implementation (ini file, CONFIG table).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/app_storage.h"
#include "platform/rtl/datetime.h"

namespace app_storage_cases {

// Writes every value before reading the first one back, so a write that disturbs another key shows
// up. Each read passes a default that differs from the stored value; a lost value therefore cannot
// pass as a good one.
inline void TypedValuesRoundTrip(TAppStorage& s) {
  s.WriteString("Texto\\Normal", "Camión de reparto, 2ª");
  s.WriteString("Texto\\Vacio", "");
  s.WriteInteger("Numeros\\Negativo", -42);
  s.WriteInteger("Numeros\\Minimo", std::numeric_limits<std::int32_t>::min());
  s.WriteInteger("Numeros\\Maximo", std::numeric_limits<std::int32_t>::max());
  s.WriteBool("Flags\\Si", true);
  s.WriteBool("Flags\\No", false);
  s.WriteFloat("Numeros\\Decimal", -1234.125);
  s.WriteFloat("Numeros\\Pequeno", 0.0001);
  // A leap day with a time close to midnight. The milliseconds are zero, so the case asks for no
  // precision finer than a second.
  const TDateTime momento = EncodeDateTime({2024, 2, 29, 23, 59, 58, 0});
  s.WriteDateTime("Fechas\\Momento", momento);
  s.WriteDateTime("Fechas\\Dia", EncodeDate(1999, 12, 31));

  EXPECT_EQ(s.ReadString("Texto\\Normal", "x"), "Camión de reparto, 2ª");
  // A stored empty text is a value: the default "x" must not replace it, and ValueStored must
  // still report the key.
  EXPECT_EQ(s.ReadString("Texto\\Vacio", "x"), "");
  EXPECT_TRUE(s.ValueStored("Texto\\Vacio"));
  EXPECT_EQ(s.ReadInteger("Numeros\\Negativo", 0), -42);
  EXPECT_EQ(s.ReadInteger("Numeros\\Minimo", 0), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(s.ReadInteger("Numeros\\Maximo", 0), std::numeric_limits<std::int32_t>::max());
  EXPECT_TRUE(s.ReadBool("Flags\\Si", false));
  EXPECT_FALSE(s.ReadBool("Flags\\No", true));
  EXPECT_DOUBLE_EQ(s.ReadFloat("Numeros\\Decimal", 0), -1234.125);
  EXPECT_DOUBLE_EQ(s.ReadFloat("Numeros\\Pequeno", 0), 0.0001);
  EXPECT_DOUBLE_EQ(s.ReadDateTime("Fechas\\Momento", 0), momento);
  EXPECT_DOUBLE_EQ(s.ReadDateTime("Fechas\\Dia", 0), EncodeDate(1999, 12, 31));

  s.WriteInteger("Numeros\\Negativo", 7);  // overwrites
  EXPECT_EQ(s.ReadInteger("Numeros\\Negativo", 0), 7);
}

// Reads have to fall back to the caller's default, without throwing, both when the key is absent
// and when its text does not convert to the type asked for.
inline void MissingOrUnreadableValuesGiveTheDefault(TAppStorage& s) {
  EXPECT_EQ(s.ReadString("Nada\\Clave", "def"), "def");
  EXPECT_EQ(s.ReadInteger("Nada\\Clave", 17), 17);
  // Both defaults are tried because one alone could not tell the default from a fixed result.
  EXPECT_TRUE(s.ReadBool("Nada\\Clave", true));
  EXPECT_FALSE(s.ReadBool("Nada\\Clave", false));
  EXPECT_DOUBLE_EQ(s.ReadFloat("Nada\\Clave", 2.5), 2.5);
  EXPECT_DOUBLE_EQ(s.ReadDateTime("Nada\\Clave", 45000.5), 45000.5);
  EXPECT_FALSE(s.ValueStored("Nada\\Clave"));

  s.WriteString("Malo\\Texto", "doce");
  // The shape is right but February has no day 31, so the date has to be checked against the
  // calendar and not just parsed.
  s.WriteString("Malo\\Fecha", "31/02/2024 10:00:00");
  s.WriteString("Malo\\Vacio", "");
  EXPECT_EQ(s.ReadInteger("Malo\\Texto", 5), 5);
  EXPECT_EQ(s.ReadInteger("Malo\\Vacio", 5), 5);
  EXPECT_DOUBLE_EQ(s.ReadFloat("Malo\\Texto", 1.5), 1.5);
  EXPECT_DOUBLE_EQ(s.ReadDateTime("Malo\\Fecha", 3.0), 3.0);
  EXPECT_TRUE(s.ReadBool("Malo\\Texto", true));
  EXPECT_FALSE(s.ReadBool("Malo\\Texto", false));
}

// The numbers are written as text, so the read itself has to accept either decimal separator,
// whatever WriteFloat uses.
inline void FloatsReadWithCommaOrPoint(TAppStorage& s) {
  s.WriteString("Numeros\\Coma", "2,75");
  s.WriteString("Numeros\\Punto", "2.75");
  EXPECT_DOUBLE_EQ(s.ReadFloat("Numeros\\Coma", 0), 2.75);
  EXPECT_DOUBLE_EQ(s.ReadFloat("Numeros\\Punto", 0), 2.75);
}

// "Botonera\Perfil1\Ancho" is key "Ancho" of section "Botonera\Perfil1".
inline void PathsSplitAtTheLastBackslash(TAppStorage& s) {
  // Both keys are called Ancho and differ only in their section, so a split at the first backslash
  // would mix them up.
  s.WriteInteger("Botonera\\Perfil1\\Ancho", 120);
  s.WriteInteger("Botonera\\Ancho", 80);
  EXPECT_EQ(s.ReadSection("Botonera\\Perfil1"), std::vector<std::string>{"Ancho=120"});
  // A section lists its own keys as key=value and leaves out those of the sections below it, so
  // Ancho=120 must not appear here.
  EXPECT_EQ(s.ReadSection("Botonera"), std::vector<std::string>{"Ancho=80"});
  EXPECT_TRUE(s.ReadSection("Perfil1").empty());
  EXPECT_EQ(s.ReadInteger("Botonera\\Perfil1\\Ancho", 0), 120);
  EXPECT_EQ(s.ReadInteger("Botonera\\Ancho", 0), 80);
}

// Covers three reaches of deletion: DeleteValue takes one key, EraseSection the keys directly in
// one section, and DeleteSubTree a section with everything below it.
inline void DeletingValuesSectionsAndSubTrees(TAppStorage& s) {
  s.WriteString("Bot\\A", "1");
  s.WriteString("Bot\\B", "2");
  s.WriteString("Bot\\Sub\\C", "3");
  s.WriteString("Bot\\Sub\\Deep\\D", "4");
  s.WriteString("Botonera\\E", "5");

  s.DeleteValue("Bot\\A");
  // Deleting a key that does not exist does nothing and must not throw.
  s.DeleteValue("Bot\\NoExiste");
  EXPECT_FALSE(s.ValueStored("Bot\\A"));
  EXPECT_TRUE(s.ValueStored("Bot\\B"));

  s.EraseSection("Bot\\Sub");  // the section only
  EXPECT_FALSE(s.ValueStored("Bot\\Sub\\C"));
  EXPECT_TRUE(s.ValueStored("Bot\\Sub\\Deep\\D"));
  EXPECT_TRUE(s.ValueStored("Bot\\B"));

  // Puts the erased key back so that DeleteSubTree has values to remove at three depths: Bot,
  // Bot\Sub and Bot\Sub\Deep.
  s.WriteString("Bot\\Sub\\C", "3");
  s.DeleteSubTree("Bot");
  EXPECT_FALSE(s.ValueStored("Bot\\B"));
  EXPECT_FALSE(s.ValueStored("Bot\\Sub\\C"));
  EXPECT_FALSE(s.ValueStored("Bot\\Sub\\Deep\\D"));
  EXPECT_EQ(s.ReadString("Botonera\\E", ""), "5") << "a section that only begins like the tree stays";
}

// A list is kept as ordinary values under its path: Count, then one item per index from 0. Other
// code can therefore read the parts with ReadInteger and ReadString, and the names are part of the
// stored format.
inline void ListsAreACountAndNumberedItems(TAppStorage& s) {
  const std::vector<std::string> defecto{"por defecto"};
  EXPECT_EQ(s.ReadStringList("Balanza\\Prefijos", defecto), defecto);

  // The empty third item has to count: Count is 4 and "29" stays at Item3. Skipping it would shift
  // the later items.
  s.WriteStringList("Balanza\\Prefijos", {"21", "22", "", "29"});
  EXPECT_EQ(s.ReadInteger("Balanza\\Prefijos\\Count", -1), 4);
  EXPECT_EQ(s.ReadString("Balanza\\Prefijos\\Item0", ""), "21");
  EXPECT_EQ(s.ReadString("Balanza\\Prefijos\\Item3", ""), "29");
  EXPECT_EQ(s.ReadStringList("Balanza\\Prefijos", defecto),
            (std::vector<std::string>{"21", "22", "", "29"}));

  // Shrinks the list from four items to one. Item1 to Item3 have to go, or they would remain in
  // the store as values that no list owns.
  s.WriteStringList("Balanza\\Prefijos", {"30"});
  EXPECT_EQ(s.ReadStringList("Balanza\\Prefijos", defecto), std::vector<std::string>{"30"});
  EXPECT_FALSE(s.ValueStored("Balanza\\Prefijos\\Item1")) << "items past the new count are deleted";
  EXPECT_FALSE(s.ValueStored("Balanza\\Prefijos\\Item3"));

  // The third argument replaces "Item" in the key names, so the read has to pass the same one as
  // the write.
  s.WriteStringList("Listas\\Columnas", {"A", "B"}, "Columna");
  EXPECT_EQ(s.ReadString("Listas\\Columnas\\Columna1", ""), "B");
  EXPECT_EQ(s.ReadStringList("Listas\\Columnas", {}, "Columna"), (std::vector<std::string>{"A", "B"}));

  // Writing an empty list must leave something in the store that tells it from a list never
  // written, or the default would come back.
  s.WriteStringList("Listas\\Vacia", {});
  EXPECT_TRUE(s.ReadStringList("Listas\\Vacia", defecto).empty()) << "an empty list is not a missing one";
}

// Quotes and SQL-looking texts are plain data in names and values.
inline void QuotesAreStoredLiterally(TAppStorage& s) {
  const std::string seccion = "Sec'ción \"x\"";
  const std::string clave = "O'Brien'; DROP TABLE CONFIG;--";
  const std::string valor = "' OR '1'='1";
  s.WriteString(seccion + "\\" + clave, valor);
  s.WriteString("Otra\\Clave", "intacta");
  EXPECT_EQ(s.ReadString(seccion + "\\" + clave, ""), valor);
  // The value contains an equals sign too, so only the first one in this entry separates key from
  // value.
  EXPECT_EQ(s.ReadSection(seccion), std::vector<std::string>{clave + "=" + valor});
  // Taken literally, this text names a section that does not exist: the read gives the default and
  // the two deletions below remove nothing. Pasted into a query condition, it could match every
  // row.
  EXPECT_EQ(s.ReadString("' OR '1'='1\\" + clave, "ausente"), "ausente");
  s.DeleteSubTree("' OR '1'='1");
  s.EraseSection("' OR '1'='1");
  EXPECT_EQ(s.ReadString("Otra\\Clave", ""), "intacta");
  EXPECT_EQ(s.ReadString(seccion + "\\" + clave, ""), valor);
}

}  // namespace app_storage_cases
