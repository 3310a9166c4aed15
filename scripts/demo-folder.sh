# The working folder of scripts/demo, sourced by it: which folder Kestrin runs in, how it is
# filled, and what is said when a scratch folder goes.

# The mark of a folder that scripts/demo made: a regular file (never a link) holding this line.
demo_mark_name=.kestrin-demo
demo_mark_text='Made by scripts/demo: "scripts/demo <this folder>" starts Kestrin in it again.'

# The files of the demo folder that the build makes; a reopened folder gets the present ones.
demo_built_files=(TOTAL/LOADER/Quillor.so TOTAL/DEVLIB/veskdevices.so)

# True when FOLDER holds the mark that demo_fill_folder writes.
demo_is_marked() {
  local mark="$1/$demo_mark_name" line
  [ -f "$mark" ] && [ ! -L "$mark" ] || return 1
  IFS= read -r line <"$mark" || [ -n "$line" ] || return 1
  [ "$line" = "$demo_mark_text" ]
}

# What to do with FOLDER: prints "new" (it does not exist or is empty) or "reopen" (a folder
# that scripts/demo made); refuses anything else on stderr and answers false.
demo_folder_use() {
  local folder=$1
  if [ ! -e "$folder" ] && [ ! -L "$folder" ]; then
    echo new
  elif [ ! -d "$folder" ]; then
    echo "demo: $folder is not a folder; name a new or empty folder" >&2
    return 1
  elif [ -z "$(ls -A -- "$folder")" ]; then
    echo new
  elif demo_is_marked "$folder"; then
    echo reopen
  else
    echo "demo: $folder exists and is not empty, and scripts/demo did not make it; name a new" \
         "or empty folder, or one that scripts/demo made" >&2
    return 1
  fi
}

# Fills FOLDER from the demo folder SOURCE for USE (new or reopen). A new folder gets the whole
# demo and the mark. A reopened one keeps everything the operator left in it (project, settings,
# bench file, logs, results); only the libraries that the build makes are replaced, so it runs
# with the program built now.
demo_fill_folder() {
  local source=$1 folder=$2 use=$3 file
  if [ "$use" = new ]; then
    mkdir -p -- "$folder"
    printf '%s\n' "$demo_mark_text" >"$folder/$demo_mark_name"
    cp -RL -- "$source/." "$folder/"
    return
  fi
  for file in "${demo_built_files[@]}"; do
    mkdir -p -- "$(dirname -- "$folder/$file")"
    # A new file in place of the old one, so a program that still maps the old one keeps it.
    cp -L --remove-destination -- "$source/$file" "$folder/$file"
  done
}

# Removes the scratch FOLDER and tells the operator, who may have saved the project there.
demo_remove_scratch() {
  local folder=$1
  rm -rf -- "$folder"
  echo "demo: the folder $folder was removed; \`scripts/demo FOLDER\` keeps one" >&2
}
