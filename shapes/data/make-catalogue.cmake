# Builds the preset catalogue: the preset shape definitions from Apache POI's jar inside the
# package DEB (never installed), with the program's own entry ENTRY added before the closing tag
# of the definitions element. Writes OUT through a temporary file beside it.
# Usage: cmake -DDEB=<.deb> -DENTRY=<xml> -DWORK=<folder> -DOUT=<file> -P make-catalogue.cmake
set(member org/apache/poi/sl/draw/geom/presetShapeDefinitions.xml)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/deb)
execute_process(COMMAND dpkg-deb -x ${DEB} ${WORK}/deb RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-deb could not unpack ${DEB}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${WORK}/deb/usr/share/java/poi.jar ${member}
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${WORK}/${member})
  message(FATAL_ERROR "poi.jar of ${DEB} holds no ${member}")
endif()
file(READ ${WORK}/${member} catalogue)
# The published file writes four of circularArrow's guides and their relatives' with one argument
# too many ("+- xH 0 dxB 0"); the formula meant is xH - dxB. Only that four-argument form changes.
string(REGEX REPLACE "fmla=\"\\+- ([A-Za-z0-9]+) 0 ([A-Za-z0-9]+) 0\"" "fmla=\"+- \\1 0 \\2\"" catalogue
       "${catalogue}")
file(READ ${ENTRY} entry)
set(close_tag "</presetShapeDefinitons>")
string(FIND "${catalogue}" "${close_tag}" at REVERSE)
if(at LESS 0)
  message(FATAL_ERROR "${member} has no ${close_tag}")
endif()
string(SUBSTRING "${catalogue}" 0 ${at} head)
string(SUBSTRING "${catalogue}" ${at} -1 tail)
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})
file(WRITE ${OUT}.tmp "${head}  ${entry}${tail}")
file(RENAME ${OUT}.tmp ${OUT})
file(REMOVE_RECURSE ${WORK})
