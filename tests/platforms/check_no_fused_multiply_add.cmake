# Fails if the built module contains a fused multiply-add instruction: the
# library's flags forbid contracting a*b+c, and a compiler that fuses by
# default (GCC on aarch64, or with FMA enabled on x86) must not get its way.
# Run as: cmake -DOBJDUMP=objdump -DMODULE=path -P check_no_fused_multiply_add.cmake
execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${MODULE}"
  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT listing MATCHES "\t[a-z]")
  message(FATAL_ERROR "${OBJDUMP} -d failed on ${MODULE}")
endif()
# aarch64: fmadd fmsub fnmadd fnmsub, vector fmla fmls; x86: vfmadd... (FMA3
# and FMA4) and their subtracting and negated forms.
string(REGEX MATCHALL "[^\n]*\t(fn?m(add|sub)|fml[as]|vfn?m(add|sub)[a-z0-9]*)[ \t][^\n]*" fused "${listing}")
if(fused)
  list(LENGTH fused count)
  list(SUBLIST fused 0 5 first)
  list(JOIN first "\n" first)
  message(FATAL_ERROR "${MODULE} contains ${count} fused multiply-add instructions, e.g.:\n${first}")
endif()
message(STATUS "${MODULE} contains no fused multiply-add instruction")
