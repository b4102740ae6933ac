# Speaks one column of the phrase table into a cue pack: one WAV file per cue, named exactly
# as the game looks it up, spoken by espeak-ng into SPOKEN, then trimmed and set to the packs'
# loudness by cue_master into OUT.
#   cmake -DPHRASES=phrases.tsv -DLANGUAGE=en -DVOICE=en -DESPEAK=espeak-ng -DMASTER=cue_master
#         -DSPOKEN=dir.spoken -DOUT=dir -P make_cue_pack.cmake
foreach(required PHRASES LANGUAGE VOICE ESPEAK MASTER SPOKEN OUT)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "make_cue_pack: ${required} is not set")
  endif()
endforeach()

file(STRINGS "${PHRASES}" rows ENCODING UTF-8)
list(POP_FRONT rows header)
string(REPLACE "\t" ";" columns "${header}")
list(FIND columns "${LANGUAGE}" column)
if(column LESS 1)
  message(FATAL_ERROR "make_cue_pack: the phrase table has no column '${LANGUAGE}'")
endif()

file(REMOVE_RECURSE "${SPOKEN}")
file(MAKE_DIRECTORY "${OUT}" "${SPOKEN}")
foreach(row IN LISTS rows)
  string(REPLACE "\t" ";" cells "${row}")
  list(GET cells 0 cue)
  list(LENGTH cells count)
  if(count LESS_EQUAL column)
    message(FATAL_ERROR "make_cue_pack: ${cue} has no '${LANGUAGE}' phrase")
  endif()
  list(GET cells ${column} phrase)
  if(phrase STREQUAL "")
    message(FATAL_ERROR "make_cue_pack: ${cue} has an empty '${LANGUAGE}' phrase")
  endif()
  # -m: a phrase may say how a word is spoken, <sub alias="Jólenbi">Hollenby</sub>, the alias
  # being a respelling or espeak-ng phonemes in [[...]].
  execute_process(COMMAND "${ESPEAK}" -m -v "${VOICE}" -w "${SPOKEN}/${cue}" "${phrase}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_cue_pack: espeak-ng failed on ${cue}: ${error}")
  endif()
  execute_process(COMMAND "${MASTER}" "${SPOKEN}/${cue}" "${OUT}/${cue}"
                  RESULT_VARIABLE result ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "make_cue_pack: cue_master failed on ${cue} (${LANGUAGE}): ${error}")
  endif()
endforeach()
file(REMOVE_RECURSE "${SPOKEN}")
